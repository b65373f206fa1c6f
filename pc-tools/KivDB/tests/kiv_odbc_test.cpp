#include "kivdb/kiv_odbc.h"

#include <gtest/gtest.h>

#include <regex>

#include "db_fixture.h"
#include "kivdb/update_number.h"
#include "calltrace/stacklog.h"
#include "platform/clock/clock.h"
#include "platform/text/utf16le.h"

namespace kiv::db::testing {
namespace {

// The same wrapper behaviour against a book mapped to SQLite and the book sent to PostgreSQL.
class OdbcBackendTest : public DbTest, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (GetParam() == Backend::Postgres) {
      pg_ = FreshPostgres();
      ASSERT_NE(pg_, nullptr);
      StartWrapper(PostgresTarget(*pg_, "Book.xls"));
    } else {
      StartWrapper();
    }
    Data("CREATE TABLE sheet (a TEXT, b TEXT);");
  }

  // The rows of sql run outside the wrapper, "|" between columns.
  std::string Data(const std::string& sql) {
    if (GetParam() == Backend::SqliteBook) return SqliteBook(sql);
    std::string rows = pg_->Psql("kivtest", sql);
    return rows.size() >= 3 ? rows.substr(0, rows.size() - 3) : rows;
  }

  std::u16string SelectAll(std::u16string_view query) {
    EXPECT_EQ(odbc_->Connect(kBookConnect), kOdbcOk);
    std::u16string result;
    EXPECT_EQ(odbc_->Select(query, result), kOdbcOk);
    odbc_->Disconnect();
    return result;
  }

  PostgresServer* pg_ = nullptr;
};

TEST_P(OdbcBackendTest, SelectJoinsColumnsByTabAndRowsWithoutSeparator) {
  Data("INSERT INTO sheet VALUES ('a','b'),('c','d'),(NULL,'e');");
  EXPECT_EQ(SelectAll(u"SELECT a, b FROM sheet ORDER BY b"), u"a\tbc\td\te");
}

TEST_P(OdbcBackendTest, SelectCutsValuesAt255CharactersWithoutTouchingTheNextColumn) {
  Data("INSERT INTO sheet VALUES ('" + std::string(300, 'x') + "','" + std::string(200, 'y') + "');");
  EXPECT_EQ(SelectAll(u"SELECT a, b, 'z' FROM sheet"),
            std::u16string(255, u'x') + u"\t" + std::u16string(200, u'y') + u"\tz");
}

TEST_P(OdbcBackendTest, SelectReturnsEveryColumnBeyondThirty) {
  std::u16string query = u"SELECT ";
  std::u16string expected;
  for (int i = 1; i <= 33; ++i) {
    const std::u16string n = U16(std::to_string(i));
    query += (i > 1 ? u", '" : u"'") + n + u"'";
    expected += (i > 1 ? u"\t" : u"") + n;
  }
  EXPECT_EQ(SelectAll(query), expected);
}

// The statement runs as it stands: its values bound, nothing of it replaced (names and update
// numbers are the planner's, before the statement is judged).
TEST_P(OdbcBackendTest, ExecDirectBindsValuesAndRunsTheTextAsItStands) {
  ASSERT_EQ(odbc_->Connect(kBookConnect), kOdbcOk);
  std::u16string result = u"stale";
  SqlStatement statement{u"INSERT INTO sheet (a, b) VALUES (?, '$UPDATE_NUMBER')",
                         {u"O'Neil; DROP TABLE sheet; -- $UPDATE_NUMBER"}};
  EXPECT_EQ(odbc_->ExecDirect(statement, result), kOdbcOk);
  EXPECT_EQ(result, u"");
  odbc_->Disconnect();
  EXPECT_EQ(Data("SELECT a || '|' || b FROM sheet;"), "O'Neil; DROP TABLE sheet; -- $UPDATE_NUMBER|$UPDATE_NUMBER\n");
}

TEST_P(OdbcBackendTest, FailedStatementGivesThreeLinesPerDiagnosticRecord) {
  ASSERT_EQ(odbc_->Connect(kBookConnect), kOdbcOk);
  std::u16string result;
  EXPECT_EQ(odbc_->ExecDirect({u"INSERT INTO missing VALUES (?)", {u"x"}}, result), kOdbcExec);
  EXPECT_EQ(result, u"\tSQLExecDirect Err(-1)");
  std::u16string error;
  const std::int32_t length = odbc_->GetSQLErrMsg(error);
  EXPECT_EQ(length, static_cast<std::int32_t>(error.size()));
  const std::string text = U8(error);
  EXPECT_TRUE(std::regex_match(text, std::regex("(SQLSTATE: [0-9A-Z]{5}\n\tNative Error Code: -?\\d+\n\t[^]*? \n)+")))
      << text;
  // The next operation starts with a clean error text.
  EXPECT_EQ(odbc_->Select(u"SELECT a FROM sheet", result), kOdbcOk);
  EXPECT_EQ(odbc_->GetSQLErrMsg(error), 0);
  odbc_->Disconnect();
}

// A notice after a statement that ran is no failure: answering with an error would make the
// terminal send its row again.
TEST_P(OdbcBackendTest, ANoticeAfterAStatementThatRanIsSuccess) {
  if (GetParam() != Backend::Postgres) GTEST_SKIP() << "SQLite raises no notices";
  ASSERT_FALSE(pg_->Psql("kivtest", "CREATE FUNCTION tell() RETURNS trigger AS $$ BEGIN RAISE NOTICE 'row %', NEW.a; "
                                    "RETURN NEW; END $$ LANGUAGE plpgsql; CREATE TRIGGER tell BEFORE INSERT ON sheet "
                                    "FOR EACH ROW EXECUTE FUNCTION tell();")
                   .empty());
  ASSERT_EQ(odbc_->Connect(kBookConnect), kOdbcOk);
  std::u16string result;
  EXPECT_EQ(odbc_->ExecDirect({u"INSERT INTO sheet (a) VALUES (?)", {u"once"}}, result), kOdbcOk);
  EXPECT_EQ(result, u"");
  odbc_->Disconnect();
  EXPECT_EQ(Data("SELECT a FROM sheet;"), "once\n");
}

TEST_P(OdbcBackendTest, UnitOfWorkIsStoredWholeOrNotAtAll) {
  std::u16string result;
  // Failed unit, left without Commit: nothing stays, and the next connection is not blocked.
  ASSERT_EQ(odbc_->Connect(kBookConnect), kOdbcOk);
  EXPECT_EQ(odbc_->AutoCommit(false), 0);
  EXPECT_EQ(odbc_->ExecDirect({u"INSERT INTO sheet (a) VALUES (?)", {u"lost"}}, result), kOdbcOk);
  EXPECT_EQ(odbc_->ExecDirect({u"INSERT INTO missing (a) VALUES (?)", {u"x"}}, result), kOdbcExec);
  odbc_->Disconnect();
  // Rolled back explicitly.
  ASSERT_EQ(odbc_->Connect(kBookConnect), kOdbcOk);
  EXPECT_EQ(odbc_->AutoCommit(false), 0);
  EXPECT_EQ(odbc_->ExecDirect({u"INSERT INTO sheet (a) VALUES (?)", {u"lost too"}}, result), kOdbcOk);
  EXPECT_EQ(odbc_->Commit(false), 0);
  odbc_->Disconnect();
  // Committed; an UPDATE that touches no row is no failure.
  ASSERT_EQ(odbc_->Connect(kBookConnect), kOdbcOk);
  EXPECT_EQ(odbc_->AutoCommit(false), 0);
  EXPECT_EQ(odbc_->ExecDirect({u"INSERT INTO sheet (a) VALUES (?)", {u"kept"}}, result), kOdbcOk);
  EXPECT_EQ(odbc_->ExecDirect({u"UPDATE sheet SET b = ? WHERE a = ?", {u"x", u"nobody"}}, result), kOdbcOk);
  EXPECT_EQ(odbc_->Commit(true), 0);
  odbc_->Disconnect();
  EXPECT_EQ(Data("SELECT a FROM sheet;"), "kept\n");
}

// PostgreSQL's parser, which judges the statements, reads string literals as the standard says;
// a server that reads backslashes in them as escapes would read another statement than the one
// judged, and is not connected to.
TEST_P(OdbcBackendTest, APostgresSessionThatReadsBackslashesAsEscapesIsRefused) {
  if (GetParam() != Backend::Postgres) GTEST_SKIP() << "SQLite has no such setting";
  ASSERT_FALSE(pg_->Psql("kivtest", "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'loose') THEN "
                                    "CREATE ROLE loose LOGIN; END IF; END $$; "
                                    "ALTER ROLE loose SET standard_conforming_strings = off;")
                   .empty());
  std::string loose = U8(pg_->OdbcConnect());
  loose.replace(loose.find("UID=kiv;"), 8, "UID=loose;");
  StartWrapper(PostgresTarget(*pg_, "Book.xls") + "SOURCE02=C:\\data\\Loose.xls\r\nTARGET02=" + loose + "\r\n");
  EXPECT_EQ(odbc_->Connect(u"Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\data\\Loose.xls;"), kOdbcConnect);
  std::u16string error;
  odbc_->GetSQLErrMsg(error);
  EXPECT_NE(error.find(u"standard_conforming_strings"), std::u16string::npos) << U8(error);
  EXPECT_EQ(odbc_->Connect(kBookConnect), kOdbcOk);
}

INSTANTIATE_TEST_SUITE_P(Backends, OdbcBackendTest, ::testing::Values(Backend::SqliteBook, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Postgres ? "Postgres" : "Sqlite"; });

class OdbcConnectTest : public DbTest {};

TEST_F(OdbcConnectTest, ConnectionStringsThatMapToNothingFail) {
  MakeFile("C/other/Book.sqlite");
  MakeFile("C/data/Book.sqlite");
  StartWrapper();
  static constexpr std::array<std::u16string_view, 7> kRefused = {
      u"",
      u"Driver={SQL Server};Server=db;",
      u"Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\other\\Book.xls;",
      u"Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\data\\..\\other\\Book.xls;",
      u"Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\data\\Missing.xls;",
      u"Driver={Microsoft Text Driver (*.txt; *.csv)};dbq=C:\\data\\NoFolder;",
      u"Driver={Microsoft Text Driver (*.txt; *.csv)};dbq=C:\\other;",
  };
  for (const auto connect : kRefused) {
    EXPECT_EQ(odbc_->Connect(connect), kOdbcConnect) << U8(connect);
    std::u16string result, error;
    EXPECT_EQ(odbc_->Select(u"SELECT 1", result), kOdbcNoStmt);
    EXPECT_EQ(odbc_->ExecDirect({u"SELECT 1", {}}, result), kOdbcNoStmt);
    EXPECT_EQ(odbc_->GetSQLErrMsg(error), 0);
  }
  EXPECT_EQ(odbc_->Connect(kBookConnect), kOdbcOk);
}

TEST_F(OdbcConnectTest, WithoutInitNothingConnects) {
  CKivOdbc odbc;
  EXPECT_EQ(odbc.Connect(kBookConnect), kOdbcConnect);
  EXPECT_EQ(odbc.AutoCommit(true), 0);
  EXPECT_EQ(odbc.Commit(true), 0);
  EXPECT_EQ(odbc.Exit(), kOdbcOk);
}

TEST_F(OdbcConnectTest, TraceNamesEachOperationAndNeverShowsAPassword) {
  MakeDir("C/Temp");
  SqliteBook("CREATE TABLE t (a); INSERT INTO t VALUES ('v');");
  const std::string book = (root_ / "C/data/Book.sqlite").string();
  StartWrapper("SOURCE01=C:\\data\\Secret.xls\r\nTARGET01=Driver=SQLite3;Database=" + book + ";PWD=topsecret;\r\n");
  log_setfilename(u"C:\\Temp\\kivdb.log");
  log_reset();
  const int saved = g_bStacklog;
  g_bStacklog = 1;
  EXPECT_EQ(odbc_->Connect(u"Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\data\\Secret.xls;PWD=topsecret;"), kOdbcOk);
  std::u16string result;
  EXPECT_EQ(odbc_->Select(u"SELECT a FROM t", result), kOdbcOk);
  odbc_->Disconnect();
  g_bStacklog = saved;
  const std::string log = U8(kiv::utf16le::FromBytes(kiv::cmn::testing::ReadBytes(root_ / "C/Temp/kivdb.log")));
  for (const char* name : {"CKivOdbc::Connect", "CKivOdbc::Select", "CKivOdbc::Disconnect", " : csRet=v"})
    EXPECT_NE(log.find(name), std::string::npos) << name << "\n" << log;
  EXPECT_EQ(log.find("topsecret"), std::string::npos) << log;
}

// A statement kept prepared on a book binds its values as UTF-8 of its own making; a query with
// values leaves the conversion of its wide values to the SQLite driver. Both must give the same
// bytes, whatever the value (the kept statement is also run with a shorter and a longer value
// than its first one, so its buffers are reused and outgrown).
TEST_F(OdbcConnectTest, KeptStatementsStoreTheBytesTheDriverWouldStore) {
  StartWrapper();
  SqliteBook("CREATE TABLE sheet (a TEXT, b TEXT);");
  ASSERT_EQ(odbc_->Connect(kBookConnect), kOdbcOk);
  const std::u16string values[] = {
      u"plain",
      u"",
      u"\u65E5\u672C\u8A9E \u00E9\u00DF",
      u"\U00020BB7 pair",          // a surrogate pair
      u"lone \xD842 high",         // a high surrogate without its low one
      u"lone \xDFB7 low",          // a low surrogate alone
      u"ends high \xD842",
      std::u16string(u"before\0after", 12),  // the value ends at its NUL
      std::u16string(3000, u'\u3042'),
      u"x",
  };
  std::u16string result;
  for (std::size_t i = 0; i < std::size(values); ++i) {
    const std::u16string n = U16(std::to_string(i));
    EXPECT_EQ(odbc_->Select(SqlStatement{u"INSERT INTO sheet (a, b) VALUES (?, ?)", {values[i], u"driver" + n}}, result),
              kOdbcOk);
    EXPECT_EQ(odbc_->ExecDirect({u"INSERT INTO sheet (a, b) VALUES (?, ?)", {values[i], u"kept" + n}}, result), kOdbcOk);
  }
  odbc_->Disconnect();
  const std::string driver = SqliteBook("SELECT hex(a) FROM sheet WHERE b LIKE 'driver%' ORDER BY rowid;");
  EXPECT_EQ(SqliteBook("SELECT hex(a) FROM sheet WHERE b LIKE 'kept%' ORDER BY rowid;"), driver);
  EXPECT_EQ(SqliteBook("SELECT count(*) FROM sheet WHERE b LIKE 'kept%';"), std::to_string(std::size(values)) + "\n");
  EXPECT_EQ(SqliteBook("SELECT a FROM sheet WHERE b = 'kept7';"), "before\n");
}

// SQLite judges a terminal's statement as it compiles it, the triggers it fires included: what
// is not on the allow-list is refused whatever the connection, a book or a text folder, and the
// ordinary functions of each kind still run. Extension loading is off even for the server's own
// statements, which SQLite does not judge.
TEST_F(OdbcConnectTest, SqliteStatementsDoOnlyWhatTheAllowListAllows) {
  StartWrapper();
  SqliteBook("CREATE TABLE sheet (a TEXT, b TEXT); INSERT INTO sheet VALUES ('x', '2');"
             "CREATE TABLE loud (a TEXT); CREATE TRIGGER shout AFTER INSERT ON loud BEGIN "
             "SELECT load_extension('libc.so.6', 'abort'); END;");
  MakeFile("C/data/Csv/DATA.csv", "a,b\r\nx,2\r\n");
  const struct {
    const char* why;
    std::u16string sql;
    bool runs;
  } rows[] = {
      {"a library loaded", u"SELECT load_extension('libc.so.6', 'abort')", false},
      {"a library loaded by a trigger", u"INSERT INTO loud VALUES ('x')", false},
      {"a huge value made", u"SELECT zeroblob(1000000000)", false},
      {"random bytes", u"SELECT randomblob(16)", false},
      {"a settings pragma", u"PRAGMA journal_mode = OFF", false},
      {"a file attached", u"ATTACH DATABASE 'other.sqlite' AS other", false},
      {"a table made", u"CREATE TABLE made (a TEXT)", false},
      {"aggregates", u"SELECT count(*), sum(b), max(a), group_concat(a) FROM sheet", true},
      {"text", u"SELECT upper(a) || lower(a), substr(a, 1, 2), trim(a), replace(a, 'x', 'y'), length(a), "
               u"printf('%05d', 7) FROM sheet WHERE a LIKE 'x%'", true},
      {"numbers", u"SELECT abs(-1), round(1.25, 1), b + 1 FROM sheet", true},
      {"dates", u"SELECT date('now'), strftime('%Y', 'now'), datetime(CURRENT_TIMESTAMP)", true},
      {"conversions", u"SELECT CAST(b AS INTEGER), coalesce(a, ''), ifnull(b, 0), nullif(a, ''), iif(1, 2, 3) FROM sheet",
       true},
      {"rows written", u"UPDATE sheet SET b = b WHERE a = 'nobody'", true},
  };
  for (const std::u16string& connect : {std::u16string(kBookConnect), std::u16string(kTextConnect)}) {
    const bool book = connect == kBookConnect;
    ASSERT_EQ(odbc_->Connect(connect), kOdbcOk);
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.why) + ": " + U8(row.sql) + (book ? " on a book" : " on a text folder"));
      if (!book && row.sql.find(u"loud") != std::u16string::npos) continue;  // no triggers there
      // The folder's table is its file.
      const std::u16string sql = book ? row.sql : U16(std::regex_replace(U8(row.sql), std::regex("\\bsheet\\b"), "[DATA.csv]"));
      std::u16string result;
      const std::int32_t rc = odbc_->ExecDirect(SqlStatement{sql, {}}, result);
      EXPECT_EQ(rc == kOdbcOk, row.runs);
      EXPECT_EQ(odbc_->Refused().empty(), row.runs) << U8(odbc_->Refused());
    }
    std::u16string result, error;
    EXPECT_EQ(odbc_->Select(SqlStatement{u"SELECT load_extension('libc.so.6', 'abort')", {}, StatementScope::Own}, result),
              kOdbcExec);
    odbc_->GetSQLErrMsg(error);
    EXPECT_NE(error.find(u"not authorized"), std::u16string::npos) << U8(error);
    odbc_->Disconnect();
  }
  EXPECT_EQ(SqliteBook("SELECT count(*) FROM loud;"), "0\n");
}

TEST(UpdateNumberTest, CountsWithinOneMillisecondAndMovesOnWhenTheCounterIsSpent) {
  ASSERT_TRUE(kiv::clock::SetLocalStart("2024-01-31T23:59:59"));
  kiv::clock::UseVirtual(true);
  UpdateNumberGenerator numbers;
  EXPECT_EQ(numbers.Next(), u"20240131_235959_000_0000");
  EXPECT_EQ(numbers.Next(), u"20240131_235959_000_0001");
  for (int i = 2; i <= 9999; ++i) numbers.Next();
  EXPECT_EQ(numbers.Next(), u"20240131_235959_001_0000");
  kiv::clock::Advance(6);
  EXPECT_EQ(numbers.Next(), u"20240131_235959_007_0000");
  kiv::clock::UseReal();
}

}  // namespace
}  // namespace kiv::db::testing
