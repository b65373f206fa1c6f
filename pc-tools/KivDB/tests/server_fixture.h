// The KivDB program on a throw-away PC machine: the program copied into C:\Kiv\VUVUDUZ with its
// KivDB.ini and message file, started as its own process, talked to over loopback with
// byte-exact requests, and closed by its window title. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../../../platform/tests/free_port.h"
#include "db_fixture.h"
#include "platform/codepage/codepage.h"
#include "platform/process/process.h"
#include "platform/text/utf16le.h"

extern char** environ;

namespace kiv::db::testing {

inline constexpr int kBoundMs = 20000;

inline constexpr char16_t kGeneBookConnect[] =
    u"Driver={Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)};dbq=C:\\data\\Book.xlsx;"
    u"READONLY=FALSE;EXCLUSIVE=Yes;";

inline std::string Wide(std::u16string_view text) { return kiv::utf16le::ToBytes(text); }
inline std::string WideZ(std::u16string_view text) { return Wide(text) + std::string(2, '\0'); }

using kiv::testing::FreeLoopbackPort;

inline int ConnectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What came back for one request: the bytes up to the server's close.
struct Exchange {
  std::string reply;
  bool closed = false;  // the server closed the connection within the bound
};

class ServerTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ::setenv("KIV_ROOT", root_.c_str(), 1);
    UseWithIni("[machine]\nkind=PC\ncodepage=932\nlangid=0x0411\n");
    MakeDir("C/data/Csv");
    MakeDir("C/data/append");
    MakeFile("C/Kiv/VUVUDUZ/en/KivMsgDM.ini",
             "[MESSAGE]\r\n8015=The CSV file could not be emptied.\r\n8016=The delete was refused.\r\n"
             "8103=The data source could not be reached.\r\n8105=The statement was refused.\r\n");
    const std::filesystem::path binary = kiv::process::ProgramFolder();
    program_ = root_ / "C/Kiv/VUVUDUZ/KivDB";
    // The copy finds the project's libraries where the build put them.
    ::setenv("LD_LIBRARY_PATH", binary.c_str(), 1);
    std::filesystem::copy_file(binary / "KivDB", program_);
    port_ = FreeLoopbackPort();
  }

  void TearDown() override {
    Stop();
    DbTest::TearDown();
  }

  // KivDB.ini: the port, the data folder as the one data root, one append root (C:\data\append
  // unless given), day logs in Log beside the program, plus extra lines of [REALTIME] and [DBMAP]
  // (and further sections after [DBMAP]).
  void WriteIni(const std::string& realtime = "", const std::string& dbmap = "",
                const std::string& appendRoot = "C:\\data\\append") {
    // The first of two equal keys counts: the given [REALTIME] lines before the defaults.
    MakeFile("C/Kiv/VUVUDUZ/KivDB.ini", "[FILE_APPEND]\r\nROOT01=" + appendRoot + "\r\n[REALTIME]\r\n" + realtime +
                                            "PORT=" + std::to_string(port_) + "\r\nTIMEOUT=3000\r\n" +
                                            "[LOG]\r\nPATH=Log\r\n[DBMAP]\r\nROOT01=C:\\data\r\n" + dbmap);
  }

  pid_t Spawn() {
    const std::string path = program_.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
  }

  // Starts the server and waits until it answers on its port.
  void Start(const std::string& realtime = "", const std::string& dbmap = "") {
    WriteIni(realtime, dbmap);
    pid_ = Spawn();
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(WaitForPort(port_));
  }

  bool WaitForPort(int port) {
    for (int waited = 0; waited < kBoundMs; waited += 20) {
      const int fd = ConnectLoopback(port);
      if (fd >= 0) {
        ::close(fd);  // an empty request: the server closes it without a reply
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Posts a message to the server's window through the machine's message tool, as another
  // program of the machine would; false when no such window exists.
  bool PostToServer(const std::string& message, const std::string& wParam = "0") const {
    const std::string tool = (kiv::process::ProgramFolder() / "kivmsg").string();
    RunAndCapture({tool, "--root", root_.string(), "post", "--title", "NELVO_KIVDB", message, wParam},
                  {"KIV_ROOT=" + root_.string()});
    return !RunAndCapture({tool, "--root", root_.string(), "find", "--title", "NELVO_KIVDB"},
                          {"KIV_ROOT=" + root_.string()})
                .empty();
  }

  // Closes the server by its window as other programs do; kills it when it does not end.
  void Stop() {
    if (pid_ <= 0) return;
    PostToServer("16");  // WM_CLOSE
    int status = 0;
    for (int waited = 0; ::waitpid(pid_, &status, WNOHANG) == 0; waited += 20) {
      if (waited >= kBoundMs) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        ADD_FAILURE() << "KivDB did not end on WM_CLOSE";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
  }

  // Sends the request in the given pieces (a pause between them) and reads until the server
  // closes the connection.
  Exchange Send(const std::vector<std::string>& pieces, int pauseMs = 0, bool halfClose = false) const {
    Exchange result;
    const int fd = ConnectLoopback(port_);
    if (fd < 0) return result;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0 && pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      ::send(fd, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL);
    }
    if (halfClose) ::shutdown(fd, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd entry{fd, POLLIN, 0};
      if (::poll(&entry, 1, 100) <= 0) continue;
      char chunk[4096];
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) {
        result.closed = true;
        break;
      }
      result.reply.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return result;
  }
  Exchange Send(const std::string& request) const { return Send(std::vector<std::string>{request}); }

  // The day logs' text (UTF-8), after the server has written its pending lines.
  std::string DayLogs() {
    std::string text;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "C/Kiv/VUVUDUZ/Log", ec)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), {}};
      if (bytes.size() >= 2) text += U8(kiv::utf16le::FromBytes(std::string_view(bytes).substr(2)));
    }
    return text;
  }

  // Whether the day logs come to hold text within the bound.
  bool LogHolds(const std::string& text) {
    for (int waited = 0; waited < kBoundMs; waited += 50) {
      if (DayLogs().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "not in the day log: " << text << "\n" << DayLogs();
    return false;
  }

  // Sends a message to the server's window and waits until it was handled; false when no such
  // window answered.
  bool SendToServer(const std::string& message, const std::string& wParam = "0") const {
    const std::string tool = (kiv::process::ProgramFolder() / "kivmsg").string();
    return !RunAndCapture({tool, "--root", root_.string(), "send", "--title", "NELVO_KIVDB", message, wParam,
                           "--timeout", std::to_string(kBoundMs)},
                          {"KIV_ROOT=" + root_.string()})
                .empty();
  }

  // Stops and starts the request server (as a second KivDB does, but waiting for each): the
  // pending log lines go out, and the settings are read again.
  void FlushLog() {
    ASSERT_TRUE(SendToServer("273", "1006"));  // WM_COMMAND: Stop, then Start
    ASSERT_TRUE(SendToServer("273", "1005"));
    ASSERT_TRUE(WaitForPort(port_));
  }

  std::filesystem::path program_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace kiv::db::testing
