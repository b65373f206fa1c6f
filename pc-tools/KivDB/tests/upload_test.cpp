// Upload processing on a book kept in SQLite and on the same book sent to PostgreSQL: upload
// pairs as the terminal writes them (UTF-16LE header with [DATA], data file one record per line)
// go through the processor, and the result file's bytes, the stored rows and what is left of the
// pairs are checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <memory>
#include <mutex>

#include "db_fixture.h"
#include "kivdb/day_log.h"
#include "kivdb/file_append.h"
#include "kivdb/upload_files.h"
#include "kivdb/upload_processor.h"
#include "platform/text/utf16le.h"
#include "source_writer.h"

namespace kiv::db::testing {
namespace {

constexpr char16_t kBook[] = u"Driver={Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)};dbq=C:\\data\\Book.xlsx;";
constexpr char16_t kInsert[] = u"INSERT INTO [Orders$] (code, qty) VALUES ('%s','%s')";

std::string Wide(std::u16string_view text) { return Utf16File(text); }

class Upload : public DbTest, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    MakeDir("C/Kiv/VUVUDUZ");
    MakeDir("C/WORK/PCOUT");
    MakeDir("C/data/append");
    std::string dbmap = "[DBMAP]\r\nROOT01=C:\\data\r\n";
    if (GetParam() == Backend::Postgres) {
      pg_ = FreshPostgres();
      ASSERT_NE(pg_, nullptr);
      dbmap += PostgresTarget(*pg_);
    }
    Data("CREATE TABLE \"Orders\" (code TEXT PRIMARY KEY, qty TEXT); INSERT INTO \"Orders\" VALUES ('old', '1');");
    MakeFile("C/Kiv/VUVUDUZ/KivDB.ini", dbmap);
    UploadSettings settings;
    settings.programFolder = u"C:\\Kiv\\VUVUDUZ";
    settings.pcOut = u"..\\..\\WORK\\PCOUT";
    ASSERT_EQ(LoadSourceMap(u"C:\\Kiv\\VUVUDUZ\\KivDB.ini", settings.map), 0);
    settings.appendRoots = {u"C:\\data\\append"};
    MakeDir("C/Kiv/VUVUDUZ/Log");
    log_.SetFolder(u"C:\\Kiv\\VUVUDUZ\\Log");
    upload_ = std::make_unique<CKivDBUpload>(log_, writers_);
    upload_->SetSettings(std::move(settings));
  }
  void TearDown() override {
    upload_.reset();
    writers_.Shutdown();
    DbTest::TearDown();
  }

  std::string Data(const std::string& sql) {
    if (GetParam() == Backend::SqliteBook) return SqliteBook(sql);
    const std::string rows = pg_->Psql("kivtest", sql);
    return rows.size() >= 3 ? rows.substr(0, rows.size() - 3) : rows;
  }
  std::string Orders() { return Data("SELECT code || '|' || qty FROM \"Orders\" ORDER BY code;"); }

  void Pair(const std::string& name, const std::string& header, const std::string& data) {
    MakeFile("C/WORK/PCOUT/" + name + ".hdr", header);
    MakeFile("C/WORK/PCOUT/" + name + ".txt", data);
  }
  // Processes terminal 001_002's pairs and returns the result file's text after FF FE.
  std::string Process(win::WPARAM trigger = 0) {
    upload_->Process(trigger, 1 * 65536 + 2);
    const std::string bytes = Content("C/WORK/PCOUT/001_002.rst");
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    return bytes.size() < 2 ? "" : U8(kiv::utf16le::FromBytes(std::string_view(bytes).substr(2)));
  }
  // The day log's lines and those still pending.
  std::string Logged() {
    std::string text;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "C/Kiv/VUVUDUZ/Log", ec)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), {}};
      if (bytes.size() >= 2) text += U8(kiv::utf16le::FromBytes(std::string_view(bytes).substr(2)));
    }
    return text + U8(log_.Pending());
  }

  PostgresServer* pg_ = nullptr;
  CKivDBLog log_;
  WriterPool writers_;
  std::unique_ptr<CKivDBUpload> upload_;
};

TEST_P(Upload, EachPairIsAppliedWholeOrNotAtAllAndReportedInNameOrder) {
  std::string records;
  for (int i = 1; i <= 5; ++i) records += "c" + std::to_string(i == 3 ? 1 : i) + "\t" + std::to_string(i) + "\r\n";
  // Named so that file-system order and name order differ in letter case.
  Pair("001_002_b", Header(u"ODBC_EXEC2_W", kBook, u"DELETE FROM [Orders$];", kInsert), records);
  Pair("001_002_A", Header(u"ODBC_EXEC2_W", kBook, u"DELETE FROM [Orders$];", kInsert),
       Wide(u"a1\t10\r\na2\t20\r\n"));
  Pair("001_002_c", Header(u"ODBC_EXEC_W", kBook, u"", kInsert, u"", false), "z\t1\r\n");
  Pair("001_002_d", Header(u"FOO", kBook), "z\t1\r\n");
  Pair("009_009_A", Header(u"ODBC_EXEC_W", kBook, u"", kInsert), "other\t1\r\n");
  // The third record fails (its code is the first one's): the pair stores nothing, its delete
  // included.
  EXPECT_EQ(Process(), "[RESULT]\r\n01=0,2,0,001_002_A.txt\r\n02=8105,2,0,001_002_b.txt\r\n"
                       "03=8001,0,0,001_002_c.txt\r\n04=0,0,0,001_002_d.txt\r\n");
  EXPECT_EQ(Orders(), "a1|10\na2|20\n");
  for (const char* gone : {"001_002_A", "001_002_b", "001_002_c", "001_002_d"}) {
    EXPECT_FALSE(std::filesystem::exists(root_ / "C/WORK/PCOUT" / (std::string(gone) + ".txt"))) << gone;
    EXPECT_FALSE(std::filesystem::exists(root_ / "C/WORK/PCOUT" / (std::string(gone) + ".hdr"))) << gone;
  }
  EXPECT_TRUE(std::filesystem::exists(root_ / "C/WORK/PCOUT/009_009_A.txt"));
  EXPECT_NE(Logged().find("m_odbc.ExecDirect( INSERT INTO [Orders$] (code, qty) VALUES ('c1','3'))=8105"),
            std::string::npos)
      << Logged();
  // The failed pair gets an error message for the navigator, the request one information message.
  const auto navi = [&](const char* name) {
    const std::string bytes = Content(std::string("C/Kiv/VUVUDUZ/") + name);
    return bytes.size() < 2 ? std::string() : U8(kiv::utf16le::FromBytes(std::string_view(bytes).substr(2)));
  };
  EXPECT_NE(navi("KivNavi_00000001.txt").find("BMP=KivNaviErr.bmp"), std::string::npos) << navi("KivNavi_00000001.txt");
  EXPECT_NE(navi("KivNavi_00000002.txt").find("BMP=KivNaviErr.bmp"), std::string::npos) << navi("KivNavi_00000002.txt");
  EXPECT_NE(navi("KivNavi_00000003.txt").find("BMP=KivNaviInfo.bmp"), std::string::npos) << navi("KivNavi_00000003.txt");
}

// Files of many records run their rows several to a statement (up to 256) and the rest in a
// shorter one: every row is stored as written, and a failing record still leaves its file
// unapplied with the records before it counted.
TEST_P(Upload, ManyRecordsAreStoredAsWrittenAndAFailureCountsThoseBeforeIt) {
  std::u16string good;
  std::u16string bad;
  for (int i = 1; i <= 600; ++i) {
    const std::u16string n = U16(std::to_string(i));
    good += u"g" + n + u"\t\u6570\u91CF" + n + u"\U00020BB7\r\n";
    bad += (i == 530 ? u"b1" : u"b" + n) + u"\t" + n + u"\r\n";
  }
  Pair("001_002_a", Header(u"ODBC_EXEC_W", kBook, u"", kInsert), Wide(good));
  Pair("001_002_b", Header(u"ODBC_EXEC_W", kBook, u"", kInsert), Wide(bad));
  EXPECT_EQ(Process(), "[RESULT]\r\n01=0,600,0,001_002_a.txt\r\n02=8105,529,0,001_002_b.txt\r\n") << Logged();
  EXPECT_EQ(Data("SELECT count(*) FROM \"Orders\" WHERE code LIKE 'b%';"), "0\n");
  // Read back in any order, sorted here: the two servers order text differently.
  const auto sortedLines = [](const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  std::string expected = "old|1\n";
  for (int i = 1; i <= 600; ++i)
    expected += "g" + std::to_string(i) + "|\xE6\x95\xB0\xE9\x87\x8F" + std::to_string(i) + "\xF0\xA0\xAE\xB7\n";
  EXPECT_EQ(sortedLines(Data("SELECT code || '|' || qty FROM \"Orders\";")), sortedLines(expected));
}

TEST_P(Upload, RecordsAndHeaderValuesAreNeverCut) {
  // A record past the old line length is one record with its whole value.
  const std::string longCode(3000, 'L');
  Pair("001_002_a", Header(u"ODBC_EXEC_W", kBook, u"", kInsert), longCode + "\t7\r\n");
  // A header value longer than it may be is refused, not cut to a statement nobody wrote.
  Pair("001_002_b", Header(u"ODBC_EXEC_W", kBook, u"", std::u16string(kInsert) + u" --" + std::u16string(1100, u'x')),
       "b\t1\r\n");
  // Narrow data of a _W command is one byte per character; UTF-16 without FF FE too.
  Pair("001_002_c", Header(u"ODBC_EXEC_W", kBook, u"", kInsert), "\xE9t\xE9\t3\n");
  EXPECT_EQ(Process(), "[RESULT]\r\n01=0,1,0,001_002_a.txt\r\n02=8001,0,0,001_002_b.txt\r\n03=0,1,0,001_002_c.txt\r\n");
  EXPECT_EQ(Data("SELECT length(code) FROM \"Orders\" WHERE qty = '7';"), "3000\n");
  EXPECT_EQ(Data("SELECT code FROM \"Orders\" WHERE qty = '3';"), "\xC3\xA9t\xC3\xA9\n");
  EXPECT_NE(Logged().find("[DATA] ARG3 holds more than 1023 characters"), std::string::npos) << Logged();
}

TEST_P(Upload, SelectExecChoosesByWhetherTheQueryRan) {
  Pair("001_002_a",
       Header(u"ODBC_SELECT_EXEC_W", kBook, u"SELECT code FROM [Orders$] WHERE code = '%s'",
              u"UPDATE [Orders$] SET qty = '2' WHERE code = '%s'", kInsert),
       Wide(u"old\t5\r\nnew\t5\r\n"));
  Data("UPDATE \"Orders\" SET qty = '1';");
  // A query that cannot run (no such table) takes the other template, inside the same unit.
  Pair("001_002_b",
       Header(u"ODBC_SELECT_EXEC_W", kBook, u"SELECT code FROM [Missing$] WHERE code = '%s'", u"", kInsert),
       Wide(u"added\t9\r\n"));
  // A record the query cannot take (an unquoted value that is no number) is a query that could
  // not run: that record takes the other template, the good ones theirs.
  Pair("001_002_c",
       Header(u"ODBC_SELECT_EXEC_W", kBook, u"SELECT code FROM [Orders$] WHERE code = '%s' AND length(qty) = %s",
              u"UPDATE [Orders$] SET qty = '3' WHERE code = '%s'", kInsert),
       Wide(u"old\t1\r\nx'y\t1; DROP TABLE [Orders$]\r\n"));
  EXPECT_EQ(Process(), "[RESULT]\r\n01=0,2,0,001_002_a.txt\r\n02=0,1,0,001_002_b.txt\r\n03=0,2,0,001_002_c.txt\r\n")
      << Logged();
  // "new" was not found, but its query ran: the update that touches nothing counts.
  EXPECT_EQ(Orders(), "added|9\nold|3\nx'y|1; DROP TABLE [Orders$]\n");
}

// A pair stored by a server that died before its result line (its commit made, the pair left
// in the upload folder), or handed over again by a link program that died before it took the
// pair out of its source folder (the same copy, its time kept), is reported from the source's
// record of stored pairs, and its rows are there once. A later copy with the same bytes is a new
// upload; the record of a copy goes once an upload to the source no longer holds it.
TEST_P(Upload, APairStoredBeforeItsResultLineIsReportedNotAppliedAgain) {
  Data("CREATE TABLE \"Log\" (code TEXT, qty TEXT);");
  const std::u16string insert = u"INSERT INTO [Log$] (code, qty) VALUES ('%s','%s')";
  const auto copy = [&](const std::string& name, std::filesystem::file_time_type written) {
    Pair(name, Header(u"ODBC_EXEC_W", kBook, u"", insert), Wide(u"a\t1\r\nb\t2\r\n"));
    std::filesystem::last_write_time(root_ / "C/WORK/PCOUT" / (name + ".txt"), written);
  };
  const auto sent = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  copy("001_002_a", sent);
  std::int32_t ok = 0;
  std::int32_t err = 0;
  ASSERT_EQ(upload_->OutFileToExcel(u"C:\\WORK\\PCOUT\\001_002_a.txt", ok, err), 0) << Logged();
  ASSERT_EQ(ok, 2);
  EXPECT_EQ(Process(), "[RESULT]\r\n01=0,2,0,001_002_a.txt\r\n") << Logged();
  EXPECT_NE(Logged().find("Stored before( 001_002_a.txt): 2 records"), std::string::npos) << Logged();
  copy("001_002_a", sent);
  EXPECT_EQ(Process(), "[RESULT]\r\n01=0,2,0,001_002_a.txt\r\n") << Logged();
  EXPECT_EQ(Data("SELECT code || qty FROM \"Log\" ORDER BY code;"), "a1\nb2\n");

  // The terminal wrote the same records anew.
  copy("001_002_a", sent + std::chrono::seconds(2));
  EXPECT_EQ(Process(), "[RESULT]\r\n01=0,2,0,001_002_a.txt\r\n") << Logged();
  EXPECT_EQ(Data("SELECT code || qty FROM \"Log\" ORDER BY code;"), "a1\na1\nb2\nb2\n");
  // Another terminal's record is not this terminal's to forget.
  Data("INSERT INTO \"kiv$applied\" VALUES ('001_003_a.txt', '" + std::string(64, 'f') + "', 1);");
  copy("001_002_b", sent);
  EXPECT_EQ(Process(), "[RESULT]\r\n01=0,2,0,001_002_b.txt\r\n") << Logged();
  writers_.Shutdown();  // the records' removal rides with the writer's next transaction
  writers_.Open();
  EXPECT_EQ(Data("SELECT name FROM \"kiv$applied\" ORDER BY name;"), "001_002_b.txt\n001_003_a.txt\n");
}

// A database user with SELECT and INSERT on its table, and no right to make tables (PostgreSQL
// 15 gives that right to no one but the schema's owner): it is told at connect what the owner
// must run, and once the owner has run it, uploads are stored exactly once.
TEST_P(Upload, ALeastPrivilegedUserStoresUploadsOnceTheOwnerMadeTheRecord) {
  if (GetParam() != Backend::Postgres) GTEST_SKIP() << "SQLite books have no users";
  Data("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'clerk') THEN CREATE ROLE clerk LOGIN; END IF; "
       "END $$; REVOKE CREATE ON SCHEMA public FROM PUBLIC; GRANT USAGE ON SCHEMA public TO clerk; "
       "GRANT SELECT, INSERT ON \"Orders\" TO clerk;");
  std::string clerk = U8(pg_->OdbcConnect());
  clerk.replace(clerk.find("UID=kiv;"), 8, "UID=clerk;");
  MakeFile("C/Kiv/VUVUDUZ/KivDB.ini", "[DBMAP]\r\nROOT01=C:\\data\r\nSOURCE01=C:\\data\\Book.xlsx\r\nTARGET01=" + clerk + "\r\n");
  std::mutex lock;
  std::vector<std::u16string> notices;
  WriterPool writers(WriterSettings{.notice = [&](const std::u16string& text) {
    const std::lock_guard guard(lock);
    notices.push_back(text);
  }});
  CKivDBUpload upload(log_, writers);
  UploadSettings settings;
  settings.programFolder = u"C:\\Kiv\\VUVUDUZ";
  settings.pcOut = u"..\\..\\WORK\\PCOUT";
  ASSERT_EQ(LoadSourceMap(u"C:\\Kiv\\VUVUDUZ\\KivDB.ini", settings.map), 0);
  upload.SetSettings(std::move(settings));
  const auto process = [&] {
    upload.Process(0, 1 * 65536 + 2);
    const std::string bytes = Content("C/WORK/PCOUT/001_002.rst");
    return bytes.size() < 2 ? "" : U8(kiv::utf16le::FromBytes(std::string_view(bytes).substr(2)));
  };
  Pair("001_002_a", Header(u"ODBC_EXEC_W", kBook, u"", kInsert), Wide(u"c1\t1\r\n"));
  EXPECT_EQ(process(), "[RESULT]\r\n01=8105,0,0,001_002_a.txt\r\n");
  std::u16string told;
  {
    const std::lock_guard guard(lock);
    ASSERT_FALSE(notices.empty());
    told = notices.front();
  }
  const std::size_t runs = told.find(u"runs ");
  const std::size_t grants = told.find(u" and grants");
  ASSERT_TRUE(runs != std::u16string::npos && grants != std::u16string::npos) << U8(told);
  // What the owner is told to run, run as told.
  ASSERT_EQ(pg_->Psql("kivtest", U8(told.substr(runs + 5, grants - runs - 5)) +
                                     "; GRANT SELECT, INSERT, DELETE ON \"kiv$applied\" TO clerk;"),
            "ok\n");
  const auto sent = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (int copy = 0; copy < 2; ++copy) {
    Pair("001_002_a", Header(u"ODBC_EXEC_W", kBook, u"", kInsert), Wide(u"c1\t1\r\n"));
    std::filesystem::last_write_time(root_ / "C/WORK/PCOUT/001_002_a.txt", sent);
    EXPECT_EQ(process(), "[RESULT]\r\n01=0,1,0,001_002_a.txt\r\n") << Logged();
  }
  writers.Shutdown();
  EXPECT_EQ(Orders(), "c1|1\nold|1\n");
}

// The same for appends: an append renamed over its target before the server died is reported
// from the journal of appends, and the merged copy of one that died before its rename goes.
TEST_P(Upload, AnAppendMadeBeforeItsResultLineIsReportedNotMadeAgain) {
  MakeFile("C/data/append/t.txt", Wide(u"one\r\n"));
  const auto copy = [&](std::filesystem::file_time_type written) {
    Pair("001_002_a", Header(u"FILE_APPEND_W", u"C:\\data\\append\\t.txt", u""), Wide(u"two\r\n"));
    std::filesystem::last_write_time(root_ / "C/WORK/PCOUT/001_002_a.txt", written);
  };
  const auto sent = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  copy(sent);
  AppendUpload append{log_, true, u"C:\\Kiv\\VUVUDUZ", {u"C:\\data\\append"}, u"C:\\Kiv\\VUVUDUZ\\KivDBAppended.txt"};
  std::int32_t ok = 0;
  std::int32_t err = 0;
  ASSERT_EQ(FileAppendW(append, u"C:\\WORK\\PCOUT\\001_002_a.hdr", u"C:\\WORK\\PCOUT\\001_002_a.txt", ok, err), 0);
  // The link program hands the pair over again; a merged copy of an append that died is left.
  copy(sent);
  MakeFile("C/data/append/kivDEAD.tmp", "half");
  MakeFile("C/Kiv/VUVUDUZ/KivDBAppended.txt",
           Content("C/Kiv/VUVUDUZ/KivDBAppended.txt") + "001_002_z.txt\tx\t" + (root_ / "C/data/append/kivDEAD.tmp").string() +
               "\t-\n");
  EXPECT_EQ(Process(), "[RESULT]\r\n01=0,1,0,001_002_a.txt\r\n") << Logged();
  EXPECT_EQ(Content("C/data/append/t.txt"), Wide(u"one\r\ntwo\r\n"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/data/append/kivDEAD.tmp"));
  EXPECT_NE(Logged().find("Appended before( 001_002_a.txt): 1 lines"), std::string::npos) << Logged();
  // Reported, it is still the same copy when the link program died before taking it out of its
  // source folder; a copy the terminal wrote anew is appended again.
  copy(sent);
  EXPECT_EQ(Process(), "[RESULT]\r\n01=0,1,0,001_002_a.txt\r\n") << Logged();
  copy(sent + std::chrono::seconds(2));
  EXPECT_EQ(Process(), "[RESULT]\r\n01=0,1,0,001_002_a.txt\r\n") << Logged();
  EXPECT_EQ(Content("C/data/append/t.txt"), Wide(u"one\r\ntwo\r\ntwo\r\n"));
  // The journal keeps the last copy's entry alone, no longer naming its merged copy.
  const std::string journal = Content("C/Kiv/VUVUDUZ/KivDBAppended.txt");
  EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 1) << journal;
  EXPECT_NE(journal.find("\t\t1\n"), std::string::npos) << journal;
}

// A data file cut short (no line end after its last record, half a UTF-16 character) is refused
// with 8002, which keeps the terminal's copy; a name with commas is one pair like any other, a
// header that lost its data file goes, and a host name that is no plain Windows name is left.
TEST_P(Upload, TornDataFilesAreRefusedAndOrphanedHeadersGo) {
  MakeFile("C/data/append/t.txt", Wide(u"one\r\n"));
  const std::string wide = Wide(u"b1\t1\r\nb2\t2\r\n");
  Pair("001_002_a", Header(u"ODBC_EXEC_W", kBook, u"", kInsert), "a1\t1\r\na2\t2");
  Pair("001_002_b", Header(u"ODBC_EXEC_W", kBook, u"", kInsert), wide.substr(0, wide.size() - 1));
  Pair("001_002_c", Header(u"FILE_APPEND_W", u"C:\\data\\append\\t.txt", u""), Wide(u"two\r\nthr"));
  Pair("001_002_d", Header(u"FILE_APPEND", u"C:\\data\\append\\n.txt", u""), "x\r\ny");
  Pair("001_002_e,1,2", Header(u"ODBC_EXEC_W", kBook, u"", kInsert), "e,1\t5\r\n");
  MakeFile("C/WORK/PCOUT/001_002_orphan.hdr", Header(u"ODBC_EXEC_W", kBook, u"", kInsert));
  // A host name with backslashes names, as Windows path text, a pair outside the upload folder.
  Pair("001_002_x\\..\\..\\..\\data\\victim", Header(u"ODBC_EXEC_W", kBook, u"", kInsert), "v\t1\r\n");
  MakeFile("C/data/victim.hdr", Header(u"ODBC_EXEC_W", kBook, u"", kInsert));
  MakeFile("C/data/victim.txt", "v\t1\r\n");
  EXPECT_EQ(Process(), "[RESULT]\r\n01=8002,0,0,001_002_a.txt\r\n02=8002,0,0,001_002_b.txt\r\n"
                       "03=8002,0,0,001_002_c.txt\r\n04=8002,0,0,001_002_d.txt\r\n05=0,1,0,001_002_e,1,2.txt\r\n")
      << Logged();
  EXPECT_EQ(Orders(), "e,1|5\nold|1\n");
  EXPECT_EQ(Content("C/data/append/t.txt"), Wide(u"one\r\n"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/data/append/n.txt"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/WORK/PCOUT/001_002_orphan.hdr"));
  EXPECT_TRUE(std::filesystem::exists(root_ / "C/data/victim.txt"));
  EXPECT_TRUE(std::filesystem::exists(root_ / "C/data/victim.hdr"));
}

TEST_P(Upload, HeadersReachNothingOutsideTheirRootsAndRefusedStatementsDoNotRun) {
  Pair("001_002_a", Header(u"ODBC_EXEC_W", u"Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\elsewhere\\x.xls;", u"",
                           kInsert),
       "a\t1\r\n");
  Pair("001_002_b", Header(u"ODBC_EXEC_W", kBook, u"", u"DROP TABLE [Orders$]"), "a\t1\r\n");
  Pair("001_002_c", Header(u"FILE_APPEND", u"C:\\data\\append\\..\\..\\out.txt", u""), "a\r\n");
  Pair("001_002_d", Header(u"ODBC_EXEC_W", kBook, u"'); DROP TABLE [Orders$]; --", kInsert), "x'); DROP TABLE y; --\t1\r\n");
  EXPECT_EQ(Process(), "[RESULT]\r\n01=8103,0,0,001_002_a.txt\r\n02=8105,0,0,001_002_b.txt\r\n"
                       "03=8004,0,0,001_002_c.txt\r\n04=0,1,0,001_002_d.txt\r\n");
  EXPECT_EQ(Orders(), "old|1\nx'); DROP TABLE y; --|1\n");
  EXPECT_FALSE(std::filesystem::exists(root_ / "out.txt"));
  EXPECT_NE(Logged().find("Refused statement( '); DROP TABLE [Orders$]; --)"), std::string::npos) << Logged();
}

TEST_P(Upload, AddPathIsOneFolderBelowTheUploadFolder) {
  MakeDir("C/WORK/PCOUT/SUB");
  MakeFile("C/WORK/PCOUT/SUB/001_002_a.hdr", Header(u"ODBC_EXEC_W", kBook, u"", kInsert));
  MakeFile("C/WORK/PCOUT/SUB/001_002_a.txt", "sub\t4\r\n");
  MakeFile("C/Kiv/VUVUDUZ/KivDBUpdate_00000ABC.ini", "[COMMON]\r\nADDPATH=SUB\r\n");
  MakeFile("C/Kiv/VUVUDUZ/KivDBUpdate_00000DEF.ini", "[COMMON]\r\nADDPATH=..\\..\\data\r\n");
  MakeFile("C/data/001_002_z.hdr", Header(u"ODBC_EXEC_W", kBook, u"", kInsert));
  MakeFile("C/data/001_002_z.txt", "outside\t4\r\n");
  upload_->Process(0xABC, 1 * 65536 + 2);
  EXPECT_EQ(U8(kiv::utf16le::FromBytes(Content("C/WORK/PCOUT/SUB/001_002.rst").substr(2))),
            "[RESULT]\r\n01=0,1,0,001_002_a.txt\r\n");
  upload_->Process(0xDEF, 1 * 65536 + 2);
  EXPECT_TRUE(std::filesystem::exists(root_ / "C/data/001_002_z.txt"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/data/001_002.rst"));
  EXPECT_EQ(Orders(), "old|1\nsub|4\n");
  EXPECT_NE(Logged().find("Refused ADDPATH( ..\\..\\data)"), std::string::npos) << Logged();
}

TEST_P(Upload, AppendPairsMergeIntoTheTarget) {
  MakeFile("C/data/append/t.txt", "\xFF\xFE" + kiv::utf16le::ToBytes(u"one\r\n"));
  Pair("001_002_a", Header(u"FILE_APPEND_W", u"C:\\data\\append\\t.txt", u"a"), Wide(u"two\r\nthree\r\n"));
  Pair("001_002_b", Header(u"FILE_APPEND", u"C:\\data\\append\\n.txt", u"w"), "x\r\ny\r\n");
  EXPECT_EQ(Process(), "[RESULT]\r\n01=0,2,0,001_002_a.txt\r\n02=0,2,0,001_002_b.txt\r\n");
  EXPECT_EQ(Content("C/data/append/t.txt"), Wide(u"one\r\ntwo\r\nthree\r\n"));
  EXPECT_EQ(Content("C/data/append/n.txt"), "x\r\ny\r\n");
}

std::vector<std::u16string> Lines(const UploadRecords& records) {
  std::vector<std::u16string> lines;
  for (std::size_t i = 0; i < records.size(); ++i) lines.emplace_back(records[i]);
  return lines;
}

TEST(UploadFiles, RecordsAreWholeLines) {
  const struct {
    std::string bytes;
    RecordForm form;
    std::vector<std::u16string> records;
  } rows[] = {
      {"a\tb\r\nc\n\nd", RecordForm::WideOrBytes, {u"a\tb", u"c", u"", u"d"}},
      {std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10), RecordForm::WideOrBytes, {u"a", u"b"}},
      {"\x93\xFA\x96\x7B\r\n", RecordForm::Ansi, {u"\u65E5\u672C"}},
      {"\x93\xFA\r\n", RecordForm::WideOrBytes, {u"\u0093\u00FA"}},
      {std::string(5000, 'x') + "\r\n", RecordForm::WideOrBytes, {std::u16string(5000, u'x')}},
      {"", RecordForm::WideOrBytes, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bytes.substr(0, 20));
    EXPECT_EQ(Lines(SplitUploadRecords(row.bytes, row.form)), row.records);
  }
}

TEST(UploadFiles, OnlyFilesThatEndAfterALineEndAreWhole) {
  const struct {
    std::string bytes;
    bool wide;
    bool whole;
  } rows[] = {
      {"", false, true},
      {"a\r\n", false, true},
      {"a\n\n", false, true},
      {"a\r\nb", false, false},
      {"a\r", false, false},
      {"\xFF\xFE", true, true},
      {std::string("\xFF\xFE" "a\0\r\0\n\0", 8), true, true},
      {std::string("\xFF\xFE" "a\0\r\0\n", 7), true, false},
      {std::string("\xFF\xFE" "a\0\r\0", 6), true, false},
      {std::string("\xFF\xFE" "\n\x30", 4), true, false},  // U+300A, not a line end
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bytes);
    EXPECT_EQ(EndsWhole(row.bytes, row.wide), row.whole);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, Upload, ::testing::Values(Backend::SqliteBook, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Postgres ? "Postgres" : "Sqlite"; });

}  // namespace
}  // namespace kiv::db::testing
