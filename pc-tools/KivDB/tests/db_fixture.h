// A throw-away machine with KivDB.ini beside the program and a data folder as its one root,
// and data sources to run the ODBC wrapper against: a book mapped to an SQLite file, read back
// with the sqlite3 program, or the same book sent to a private PostgreSQL server, read back
// with psql.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../../common/tests/test_support.h"
#include "../../../platform/tests/free_port.h"
#include "kivdb/kiv_odbc.h"
#include "kivdb/source_map.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"

namespace kiv::db::testing {

using kiv::cmn::testing::RunAndCapture;

inline constexpr char16_t kBookConnect[] =
    u"Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\data\\Book.xls;READONLY=FALSE;EXCLUSIVE=Yes;";
inline constexpr char16_t kTextConnect[] = u"Driver={Microsoft Text Driver (*.txt; *.csv)};dbq=C:\\data\\Csv;";

inline std::u16string U16(std::string_view s) { return kiv::text::Utf8ToUtf16(s); }
inline std::string U8(std::u16string_view s) { return kiv::text::Utf16ToUtf8(s); }

// A PostgreSQL server of its own for one test process, on a folder named after that process.
// The server is the process's direct child and ends with it, however it ends (a time-out's
// kill -9 too); a later start removes the folders, and any server still in them, of processes
// that are gone.
class PostgresServer {
 public:
  bool Start() {
    RemoveStaleFolders();
    const std::string script = Script();
    if (script.empty()) return false;
    std::string tmpl = (TempRoot() / (FolderName(::getpid()) + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) return false;
    dir_ = tmpl;
    // A port found free may be taken before the server binds it: try another one.
    for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
      port_ = kiv::testing::FreeLoopbackPort();
      running_ = Launch(script) && AwaitAnswer();
      if (!running_) Stop();
    }
    return running_ && !Psql("postgres", "CREATE DATABASE kivtest").empty();
  }
  ~PostgresServer() {
    Stop();
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  // The rows of sql, each line ending in "ok" when it ran; empty when it failed.
  std::string Psql(const std::string& database, const std::string& sql) const {
    return RunAndCapture({"psql", "-X", "-q", "-h", dir_.string(), "-p", std::to_string(port_), "-U", "kiv", "-d",
                          database, "-At", "-F", "|", "-v", "ON_ERROR_STOP=1", "-c", sql, "-c", "SELECT 'ok'"});
  }
  std::u16string OdbcConnect() const {
    return U16("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" + std::to_string(port_) +
               ";Database=kivtest;UID=kiv;PWD=secret-word;");
  }
  pid_t ServerPid() const { return pid_; }
  const std::filesystem::path& Folder() const { return dir_; }

  // The server script of the source tree CTest names.
  static std::string Script() {
    const char* source = ::getenv("KIV_SOURCE_DIR");
    return source != nullptr ? std::string(source) + "/scripts/pg-test-server.sh" : std::string();
  }

  // Removes the folders of owners that are gone, stopping a server still running in one. A
  // folder without an owner in its name (left by an older fixture) goes once it is an hour old.
  static void RemoveStaleFolders(const std::filesystem::path& in = TempRoot()) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(in, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(kFolderPrefix, 0) != 0) continue;
      pid_t owner = 0;
      unsigned long long started = 0;
      if (std::sscanf(name.c_str() + kFolderPrefix.size(), "%d.%llu-", &owner, &started) == 2) {
        if (ProcessStart(owner) == started) continue;
      } else {
        std::error_code timeError;
        const auto written = std::filesystem::last_write_time(entry.path(), timeError);
        if (timeError || std::filesystem::file_time_type::clock::now() - written < std::chrono::hours(1)) continue;
      }
      StopOrphan(entry.path() / "data/postmaster.pid");
      // Another test process may sweep the same folder at once, and the server's last children
      // may still write in it: a walk that met either goes again.
      std::error_code removeError;
      for (int pass = 0; pass < 20 && std::filesystem::exists(entry.path()); ++pass) {
        if (pass > 0) ::usleep(20000);
        std::filesystem::remove_all(entry.path(), removeError);
      }
    }
  }

  // The name of a folder of the process's, without its random end.
  static std::string FolderName(pid_t pid) {
    return kFolderPrefix + std::to_string(pid) + "." + std::to_string(ProcessStart(pid));
  }

  // The process's /proc stat line; empty when there is no such process. Read with plain calls: a
  // stream throws when the process ends during the read.
  static std::string StatLine(pid_t pid) {
    std::string text;
    if (const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
      char buffer[1024];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) text.assign(buffer, static_cast<std::size_t>(n));
      ::close(fd);
    }
    return text;
  }

  // True when the process has ended (gone, or a zombie nobody reaped yet).
  static bool ProcessGone(pid_t pid) {
    const std::string text = StatLine(pid);
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || text.compare(close, 4, ") Z ") == 0 || text.compare(close, 4, ") X ") == 0;
  }

 private:
  inline static const std::string kFolderPrefix = "kiv-pg-";

  static std::filesystem::path TempRoot() { return std::filesystem::temp_directory_path(); }

  // The start time of a process in clock ticks since boot (0 when there is no such process):
  // with its id it names one process, even after the id is used again.
  static unsigned long long ProcessStart(pid_t pid) {
    const std::string text = StatLine(pid);
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // After the name: state is the first field, the start time the twentieth.
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    return std::strtoull(field.c_str(), nullptr, 10);
  }

  // Stops the server whose lock file this is, if it still runs.
  static void StopOrphan(const std::filesystem::path& lockFile) {
    std::ifstream lock(lockFile);
    pid_t pid = 0;
    if (!(lock >> pid) || pid <= 0) return;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!(comm >> name) || name != "postgres") return;
    ::kill(pid, SIGQUIT);  // immediate shutdown: the server ends its own processes too
    for (int waited = 0; waited < 200 && !ProcessGone(pid); ++waited) ::usleep(50000);
    if (!ProcessGone(pid)) ::kill(pid, SIGKILL);
  }

  // The server as a child of this process that gets SIGQUIT (immediate shutdown) when this
  // process ends.
  bool Launch(const std::string& script) {
    const std::string port = std::to_string(port_);
    const std::string dir = dir_.string();
    std::vector<char*> argv{const_cast<char*>(script.c_str()), const_cast<char*>("run"),
                            const_cast<char*>(dir.c_str()), const_cast<char*>(port.c_str()), nullptr};
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      // Only async-signal-safe calls until exec. The server holds none of this process's files
      // (its pipes, its port locks).
      if (::prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || ::getppid() != parent) ::_exit(127);
      ::close_range(3, ~0U, 0);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return true;
  }

  bool AwaitAnswer() {
    for (int waited = 0; waited < 1200; ++waited) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        return false;
      }
      // Until the server listens, psql fails to find its socket: said once per try, it is noise.
      if (RunAndCapture({"psql", "-X", "-q", "-h", dir_.string(), "-p", std::to_string(port_), "-U", "kiv", "-d",
                         "postgres", "-At", "-c", "SELECT 1"},
                        {}, kiv::cmn::testing::ProgramErrors::Dropped) == "1\n")
        return true;
      ::usleep(50000);
    }
    return false;
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGQUIT);
    ::waitpid(pid_, nullptr, 0);
    pid_ = 0;
    running_ = false;
  }

  std::filesystem::path dir_;
  int port_ = 0;
  pid_t pid_ = 0;
  bool running_ = false;
};

// One server for every case of the test process, stopped when the process ends; null when it
// could not start.
inline PostgresServer* SharedPostgres() {
  static const auto server = [] {
    auto started = std::make_unique<PostgresServer>();
    return started->Start() ? std::move(started) : nullptr;
  }();
  return server.get();
}

// The shared server with its public schema made anew and `schema` run in it; null when the
// server could not start or the statements failed.
inline PostgresServer* FreshPostgres(const std::string& schema = "") {
  PostgresServer* server = SharedPostgres();
  if (server == nullptr) return nullptr;
  return server->Psql("kivtest", "DROP SCHEMA public CASCADE; CREATE SCHEMA public; " + schema).empty() ? nullptr
                                                                                                      : server;
}

// The [DBMAP] lines that send the book C:\data\<book> to the server.
inline std::string PostgresTarget(PostgresServer& server, const std::string& book = "Book.xlsx") {
  return "SOURCE01=C:\\data\\" + book + "\r\nTARGET01=" + U8(server.OdbcConnect()) + "\r\n";
}

enum class Backend { SqliteBook, Postgres };

// A file's bytes in UTF-16LE with its byte-order mark, as the terminal writes its files.
inline std::string Utf16File(std::u16string_view text) { return "\xFF\xFE" + kiv::utf16le::ToBytes(text); }

// An upload header as the terminal runtime writes it.
inline std::string Header(std::u16string_view cmd, std::u16string_view arg1, std::u16string_view arg2 = u"",
                          std::u16string_view arg3 = u"", std::u16string_view arg4 = u"", bool end = true) {
  std::u16string text = u"[DATA]\r\nSIZE=0000000000\r\nTYPE=TAB\r\nCMD=" + std::u16string(cmd) + u"\r\nARG1=" +
                        std::u16string(arg1) + u"\r\nARG2=" + std::u16string(arg2) + u"\r\nARG3=" +
                        std::u16string(arg3) + u"\r\nARG4=" + std::u16string(arg4) + u"\r\n";
  if (end) text += u"END=1\r\n";
  return Utf16File(text);
}

// The sqlite3 program's command line for statements on a book. It is a second connection
// beside the data server, whose writer may still be committing (the removal of settled records
// rides after an upload's result file): it waits for the writer's lock, as SQLite's busy
// timeout does, instead of failing at once with "database is locked".
inline std::vector<std::string> SqliteProgram(const std::filesystem::path& book, const std::string& sql) {
  return {"sqlite3", "-cmd", ".timeout 20000", book.string(), sql};
}

class DbTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    MakeDir("C/data/Csv");
    ini_ = "[DBMAP]\r\nROOT01=C:\\data\r\n";
  }
  void TearDown() override {
    odbc_.reset();
    TempMachine::TearDown();
  }

  // Writes KivDB.ini with the given extra [DBMAP] lines and starts the wrapper on it.
  void StartWrapper(const std::string& extra = "") {
    MakeFile("C/KivDB/KivDB.ini", ini_ + extra);
    SourceMap map;
    ASSERT_EQ(LoadSourceMap(u"C:\\KivDB\\KivDB.ini", map), 0);
    odbc_ = std::make_unique<CKivOdbc>();
    odbc_->SetSourceMap(std::move(map));
    ASSERT_EQ(odbc_->Init(), kOdbcOk);
  }

  std::string SqliteBook(const std::string& sql) {
    return RunAndCapture(SqliteProgram(root_ / "C/data/Book.sqlite", sql));
  }

  std::string ini_;
  std::unique_ptr<CKivOdbc> odbc_;
};

}  // namespace kiv::db::testing
