// A throw-away machine with KivDB.ini beside the program and a data folder as its one root,
// and data sources to run the ODBC wrapper against: a book mapped to an SQLite file, read back
// with the sqlite3 program, or the same book sent to a private PostgreSQL server, read back
// with psql.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../../common/tests/test_support.h"
#include "../../../platform/tests/free_port.h"
#include "kivdb/kiv_odbc.h"
#include "kivdb/source_map.h"
#include "platform/text/text.h"

namespace kiv::db::testing {

using kiv::cmn::testing::RunAndCapture;

inline constexpr char16_t kBookConnect[] =
    u"Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\data\\Book.xls;READONLY=FALSE;EXCLUSIVE=Yes;";
inline constexpr char16_t kTextConnect[] = u"Driver={Microsoft Text Driver (*.txt; *.csv)};dbq=C:\\data\\Csv;";

inline std::u16string U16(std::string_view s) { return kiv::text::Utf8ToUtf16(s); }
inline std::string U8(std::u16string_view s) { return kiv::text::Utf16ToUtf8(s); }

// A PostgreSQL server of its own for one test process; stopped and removed at the end.
class PostgresServer {
 public:
  bool Start() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kiv-pg-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) return false;
    dir_ = tmpl;
    const std::string script = Script();
    if (script.empty()) return false;
    // A port found free may be taken before the server binds it: try another one.
    for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
      port_ = kiv::testing::FreeLoopbackPort();
      RunAndCapture({script, "start", dir_.string(), std::to_string(port_)});
      running_ = Psql("postgres", "SELECT 1") == "1\nok\n";
      if (!running_) {
        RunAndCapture({script, "stop", dir_.string()});
        std::error_code ec;
        std::filesystem::remove_all(dir_ / "data", ec);
      }
    }
    return running_ && !Psql("postgres", "CREATE DATABASE kivtest").empty();
  }
  ~PostgresServer() {
    if (!dir_.empty()) {
      if (!Script().empty()) RunAndCapture({Script(), "stop", dir_.string()});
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

 private:
  // The server script of the source tree CTest names.
  static std::string Script() {
    const char* source = ::getenv("KIV_SOURCE_DIR");
    return source != nullptr ? std::string(source) + "/scripts/pg-test-server.sh" : std::string();
  }
  std::filesystem::path dir_;
  int port_ = 0;
  bool running_ = false;
};

enum class Backend { SqliteBook, Postgres };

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
    return RunAndCapture({"sqlite3", (root_ / "C/data/Book.sqlite").string(), sql});
  }

  std::string ini_;
  std::unique_ptr<CKivOdbc> odbc_;
};

}  // namespace kiv::db::testing
