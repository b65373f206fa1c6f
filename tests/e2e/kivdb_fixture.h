// The data server on a PC machine of its own beside the test's terminal machine: KivDB started
// from the build on loopback, its book C:\data\Items.xls mapped to SQLite, stopped and started
// again as a test needs. Every wait is bounded.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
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

#include "../../platform/tests/free_port.h"
#include "platform/process/process.h"
#include "terminal_fixture.h"

extern char** environ;

namespace kiv::app::testing {

inline constexpr int kBoundMs = 20000;
inline constexpr char kBook[] = "Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\data\\Items.xls;READONLY=FALSE;";

using kiv::testing::FreeLoopbackPort;

inline bool Listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Runs a program with extra environment entries and waits (bounded) for it; its exit status.
inline int RunWaiting(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
               pid_t* leaveRunning = nullptr) {
  std::vector<std::string> environment(extraEnvironment);
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  if (leaveRunning != nullptr) {
    *leaveRunning = pid;
    return 0;
  }
  int status = 0;
  for (int waited = 0; ::waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
    if (waited >= kBoundMs) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class KivDbTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "kiv-pc-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    pc_ = pattern;
    const std::filesystem::path system = pc_ / "C/Kiv/VUVUDUZ";
    std::filesystem::create_directories(system);
    std::filesystem::create_directories(pc_ / "C/data");
    std::ofstream(pc_ / "machine.ini") << "[machine]\nkind=PC\ncodepage=932\n";
    port_ = FreeLoopbackPort();
    std::ofstream(system / "KivDB.ini", std::ios::binary)
        << "[REALTIME]\r\nPORT=" << port_ << "\r\n[LOG]\r\nPATH=Log\r\n[DBMAP]\r\nROOT01=C:\\data\r\n";
    ASSERT_EQ(Sql("CREATE TABLE Items (code TEXT, name TEXT, price TEXT);"
                  "INSERT INTO Items VALUES ('O''HARA','Widget','12'),('4711','Bolt','3');"),
              0);
    std::filesystem::copy_file(kiv::process::ProgramFolder() / "KivDB", system / "KivDB");
    StartServer();
    WriteUtf16("INI/_Msg.ini", u"[MESSAGE]\r\n11005=no connection\r\n11007=no reply\r\n11009=not found\r\n");
  }

  void TearDown() override {
    StopServer();
    std::error_code ec;
    std::filesystem::remove_all(pc_, ec);
    TerminalTest::TearDown();
  }

  // Runs statements on the book's SQLite file with the sqlite3 program; its exit status. The
  // program waits for the running server's lock instead of failing at once.
  int Sql(const std::string& statements) {
    return RunWaiting({"/usr/bin/sqlite3", "-cmd", ".timeout 20000", (pc_ / "C/data/Items.sqlite").string(), statements},
                      {});
  }

  // The rows a query of the book's SQLite file gives, as the sqlite3 program prints them.
  std::string Rows(const std::string& query) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string database = (pc_ / "C/data/Items.sqlite").string();
    char* argv[] = {const_cast<char*>("/usr/bin/sqlite3"), const_cast<char*>("-cmd"),
                    const_cast<char*>(".timeout 20000"),   const_cast<char*>(database.c_str()),
                    const_cast<char*>(query.c_str()),      nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string rows;
    for (char chunk[512]; spawned == 0;) {
      const ssize_t n = ::read(out[0], chunk, sizeof chunk);
      if (n <= 0) break;
      rows.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (spawned == 0) ::waitpid(pid, nullptr, 0);
    return rows;
  }

  void StartServer() {
    const std::filesystem::path bin = kiv::process::ProgramFolder();
    ASSERT_EQ(RunWaiting({(pc_ / "C/Kiv/VUVUDUZ/KivDB").string()},
                         {"KIV_ROOT=" + pc_.string(), "LD_LIBRARY_PATH=" + bin.string()}, &server_),
              0);
    bool up = false;
    for (int waited = 0; waited < kBoundMs && !(up = Listening(port_)); waited += 20) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(up);
  }

  // Closes the server's window and waits for it to end.
  void StopServer() {
    if (server_ <= 0) return;
    RunWaiting({(kiv::process::ProgramFolder() / "kivmsg").string(), "--root", pc_.string(), "post", "--title",
                "NELVO_KIVDB", "16"},
               {"KIV_ROOT=" + pc_.string()});
    int status = 0;
    for (int waited = 0; ::waitpid(server_, &status, WNOHANG) == 0; waited += 20) {
      if (waited >= kBoundMs) {
        ::kill(server_, SIGKILL);
        ::waitpid(server_, &status, 0);
        ADD_FAILURE() << "KivDB did not end on WM_CLOSE";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    server_ = -1;
  }

  std::filesystem::path pc_;
  int port_ = 0;
  pid_t server_ = -1;
};

}  // namespace kiv::app::testing
