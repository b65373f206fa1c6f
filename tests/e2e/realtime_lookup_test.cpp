// A terminal's real-time lookup against the data server: the runtime on a terminal machine asks
// KivDB, running on a PC machine of its own, for a record kept in a book mapped to SQLite.
#include <arpa/inet.h>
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
#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_lookup.h"
#include "platform/codepage/format.h"
#include "platform/process/process.h"
#include "terminal_fixture.h"

extern char** environ;

namespace kiv::app {
namespace {

constexpr int kBoundMs = 20000;
constexpr char kBook[] = "Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\data\\Items.xls;READONLY=FALSE;";

using kiv::testing::FreeLoopbackPort;

bool Listening(int port) {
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
int RunWaiting(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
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

class RealtimeLookup : public testing::TerminalTest {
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
    ASSERT_EQ(RunWaiting({"/usr/bin/sqlite3", (pc_ / "C/data/Items.sqlite").string(),
                          "CREATE TABLE Items (code TEXT, name TEXT, price TEXT);"
                          "INSERT INTO Items VALUES ('O''HARA','Widget','12'),('4711','Bolt','3');"},
                         {}),
              0);
    const std::filesystem::path bin = kiv::process::ProgramFolder();
    std::filesystem::copy_file(bin / "KivDB", system / "KivDB");
    ASSERT_EQ(RunWaiting({(system / "KivDB").string()}, {"KIV_ROOT=" + pc_.string(), "LD_LIBRARY_PATH=" + bin.string()},
                         &server_),
              0);
    bool up = false;
    for (int waited = 0; waited < kBoundMs && !(up = Listening(port_)); waited += 20) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(up);
    WriteUtf16("INI/_Msg.ini", u"[MESSAGE]\r\n11005=no connection\r\n11007=no reply\r\n11009=not found\r\n");
  }

  void TearDown() override {
    if (server_ > 0) {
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
    }
    std::error_code ec;
    std::filesystem::remove_all(pc_, ec);
    TerminalTest::TearDown();
  }

  std::filesystem::path pc_;
  int port_ = 0;
  pid_t server_ = -1;
};

TEST_F(RealtimeLookup, TheRecordComesFromTheServersBook) {
  const std::u16string book(kBook, kBook + sizeof kBook - 1);
  WriteUtf16("INI/app.ini",
             kiv::text::Format(u"[LOOKUP]\r\n01=2001,LOOKUP_2001\r\n\r\n[LOOKUP_2001]\r\nREALTIME=1\r\n"
                               u"IP=127.0.0.1\r\nPORT=%d\r\nCMD=ODBC_SELECT_W\r\nARG1=%s\r\n"
                               u"ARG2=SELECT code, name, price FROM [Items$] WHERE code='%%s'\r\nSET=3001=1\r\n",
                               port_, book.c_str()));
  CKivIni ini;
  ASSERT_EQ(ini.Open(u"\\KIV\\INI\\app.ini"), 1);
  CKivLookupMan lookups;
  lookups.ReadSpec(ini, u"LOOKUP");
  std::u16string record;
  EXPECT_EQ(lookups.LookupRecord(2001, u"O'HARA", record), 0u);
  EXPECT_EQ(record, u"O'HARA\tWidget\t12");
  EXPECT_EQ(lookups.LookupRecord(2001, u"4711", record), 0u);
  EXPECT_EQ(record, u"4711\tBolt\t3");
  EXPECT_EQ(lookups.LookupRecord(2001, u"missing", record), lookup_error::kNotFound);
  EXPECT_EQ(record, u"not found");
}

}  // namespace
}  // namespace kiv::app
