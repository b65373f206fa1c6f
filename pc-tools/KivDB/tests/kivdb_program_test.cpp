// The KivDB program end to end: byte-exact requests over loopback, rows read back with sqlite3,
// from the CSV file and with psql, hostile requests refused with their log lines.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include "server_fixture.h"

namespace kiv::db::testing {
namespace {

constexpr char16_t kInsertOrder[] = u"INSERT INTO [Orders$] (code, qty) VALUES ('%s','%s')";

std::string Ansi(std::string_view text) { return std::string(text) + std::string(1, '\0'); }

class KivDBProgram : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    SqliteBook("CREATE TABLE Orders (code TEXT, qty TEXT);");
  }

  std::string Orders() { return SqliteBook("SELECT code || '|' || qty FROM Orders ORDER BY rowid;"); }

  // An exec-type request that must succeed: the empty UTF-16 reply.
  void ExpectStored(const std::u16string& request) {
    const Exchange answer = Send(WideZ(request));
    EXPECT_TRUE(answer.closed);
    EXPECT_EQ(answer.reply, std::string(2, '\0')) << U8(kiv::utf16le::FromBytes(answer.reply));
  }
};

TEST_F(KivDBProgram, TimeIsSixteenBytesOfLocalTimeInEveryRequestForm) {
  Start();
  const struct {
    const char* name;
    std::vector<std::string> pieces;
    bool halfClose;
  } cases[] = {
      {"UTF-16 with terminator", {WideZ(u"TIME_GET")}, false},
      {"UTF-16 ended by half-close", {Wide(u"TIME_GET")}, true},
      {"ANSI with terminator", {Ansi("TIME_GET")}, false},
      {"ANSI ended by half-close", {"TIME_GET"}, true},
      {"UTF-16 in three segments", {Wide(u"TI"), Wide(u"ME_G"), Wide(u"ET") + std::string(2, '\0')}, false},
      {"ANSI split inside the terminator's search", {"T", "IME_GET", std::string(1, '\0')}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Exchange answer = Send(c.pieces, 50, c.halfClose);
    EXPECT_TRUE(answer.closed);
    ASSERT_EQ(answer.reply.size(), 16u);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const auto field = [&](int i) {
      return static_cast<int>(static_cast<unsigned char>(answer.reply[2 * i]) |
                              static_cast<unsigned char>(answer.reply[2 * i + 1]) << 8);
    };
    EXPECT_EQ(field(0), local.tm_year + 1900);
    EXPECT_EQ(field(1), local.tm_mon + 1);
    EXPECT_EQ(field(2), local.tm_wday);
    EXPECT_EQ(field(3), local.tm_mday);
  }
}

TEST_F(KivDBProgram, UnknownCommandsAreClosedWithoutAReply) {
  Start();
  for (const std::string& request : {WideZ(u"time_get"), WideZ(u"TIME_GET "), Ansi("X"), Ansi("ODBC_EXEC_WX")}) {
    const Exchange answer = Send(request);
    EXPECT_TRUE(answer.closed);
    EXPECT_EQ(answer.reply, "");
  }
  EXPECT_EQ(Send(WideZ(u"TIME_GET")).reply.size(), 16u);
}

TEST_F(KivDBProgram, ExecRequestsStoreRowsInTheMappedBook) {
  Start();
  const std::u16string book = kGeneBookConnect;
  ExpectStored(u"ODBC_EXEC_W\t" + book + u"\t" + kInsertOrder + u"\tA1\t5");
  ExpectStored(u"ODBC_EXEC2_W\t" + book + u"\t\t" + kInsertOrder + u"\tB2\t6  ");
  ExpectStored(u"ODBC_SELECT_EXEC_W\t" + book + u"\t\t" + kInsertOrder + u"\tC3\t7");
  ExpectStored(u"ODBC_EXEC2_W\t" + book + u"\tUPDATE [Orders$] SET qty = '9' WHERE code = 'A1'\t" + kInsertOrder +
               u"\tO'Neil\t8");
  // An ANSI request in the machine's code page; the reply is one NUL byte.
  const Exchange ansi = Send(Ansi(kiv::codepage::Utf16ToAnsi(u"ODBC_EXEC\t" + book + u"\t" + kInsertOrder +
                                                              u"\t\u5546\u54c1\t1")));
  EXPECT_EQ(ansi.reply, std::string(1, '\0'));
  // One request in pieces, a pause between them.
  const std::string split = WideZ(u"ODBC_EXEC_W\t" + book + u"\t" + kInsertOrder + u"\tD4\t10");
  const Exchange pieces = Send({split.substr(0, 7), split.substr(7, 60), split.substr(67)}, 100);
  EXPECT_EQ(pieces.reply, std::string(2, '\0'));
  EXPECT_EQ(Orders(), "A1|9\nB2|6\nC3|7\nO'Neil|8\n\xE5\x95\x86\xE5\x93\x81|1\nD4|10\n");
}

TEST_F(KivDBProgram, SelectRepliesAreByteExact) {
  SqliteBook("INSERT INTO Orders VALUES ('A1','5'),('B2',NULL);");
  Start();
  const std::u16string query = std::u16string(u"\t") + kGeneBookConnect + u"\tSELECT code, qty FROM [Orders$] ORDER BY code";
  EXPECT_EQ(Send(WideZ(u"ODBC_SELECT_W" + query)).reply, WideZ(u"A1\t5B2\t"));
  EXPECT_EQ(Send(Ansi(U8(u"ODBC_SELECT" + query))).reply, Ansi("A1\t5B2\t"));
  EXPECT_EQ(Send(WideZ(u"ODBC_SELECT_W" + query + u" DESC LIMIT 0")).reply, std::string(2, '\0'));
}

TEST_F(KivDBProgram, StatementErrorsComeBackAsText) {
  Start();
  const Exchange answer =
      Send(WideZ(std::u16string(u"ODBC_EXEC_W\t") + kGeneBookConnect + u"\tINSERT INTO [Missing$] VALUES ('%s')\tx"));
  EXPECT_EQ(U8(kiv::utf16le::FromBytes(answer.reply)).rfind("SQLSTATE: ", 0), 0u);
  // The next request connects as usual.
  ExpectStored(std::u16string(u"ODBC_EXEC_W\t") + kGeneBookConnect + u"\t" + kInsertOrder + u"\tA1\t1");
}

TEST_F(KivDBProgram, CsvFolderGetsItsRowsAfterTheDeleteEmptiedIt) {
  MakeFile("C/data/Csv/DATA.csv", "code,qty\r\nold,1\r\n");
  Start();
  ExpectStored(std::u16string(u"ODBC_EXEC2_W\t") + kTextConnect + u"\tdelete from [DATA.csv]\t" +
               u"INSERT INTO [DATA.csv] (code, qty) VALUES ('%s','%s')\tA1\t5");
  ExpectStored(std::u16string(u"ODBC_EXEC_W\t") + kTextConnect + u"\t" +
               u"INSERT INTO [DATA.csv] (code, qty) VALUES ('%s','%s')\tB,2\t6");
  const std::string csv = Content("C/data/Csv/DATA.csv");
  EXPECT_EQ(csv.rfind("code,qty\r\n", 0), 0u) << csv;
  EXPECT_EQ(csv.find("old"), std::string::npos) << csv;
  EXPECT_NE(csv.find("A1"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\"B,2\""), std::string::npos) << csv;
}

TEST_F(KivDBProgram, FileAppendWritesInsideTheAppendFolderInBothEncodings) {
  Start();
  EXPECT_EQ(Send(Ansi("FILE_APPEND\tC:\\data\\append\\a.txt\tX\tY")).reply, std::string(1, '\0'));
  EXPECT_EQ(Send(WideZ(u"FILE_APPEND\tC:\\data\\append\\a.txt\tZ\n")).reply, std::string(1, '\0'));
  EXPECT_EQ(Content("C/data/append/a.txt"), "X\tYZ\r\n");
}

TEST_F(KivDBProgram, HostileRequestsAreRefusedOrStoredAsPlainTextAndLogged) {
  MakeFile("C/data/x.csv", "code\r\nkept\r\n");
  Start();
  const std::u16string book = kGeneBookConnect;
  struct Case {
    const char* name;
    std::string request;
    std::string reply;
    std::string logLine;
  };
  const Case cases[] = {
      {"conversion other than %s", WideZ(u"ODBC_EXEC_W\t" + book + u"\tINSERT INTO [Orders$] VALUES ('%n')\tx"),
       WideZ(u"The statement was refused."), "GetSqlString( INSERT INTO [Orders$] VALUES ('%n'))="},
      {"delete outside the text folder",
       WideZ(std::u16string(u"ODBC_EXEC2_W\t") + kTextConnect + u"\tDELETE FROM [..\\x.csv]\tINSERT INTO [x.csv] VALUES ('%s')\tq"),
       WideZ(u"The delete was refused."), "ExcelDeleteRecord("},
      {"unknown connection string",
       WideZ(u"ODBC_EXEC_W\tDriver={Nope};Server=h;UID=kiv;PWD=hunter2;\t" + std::u16string(kInsertOrder) + u"\ta\tb"),
       WideZ(u"The data source could not be reached."), "m_odbc.Connect( Driver={Nope};Server=h;UID=kiv;PWD=****;)=8103"},
      {"append outside the append folder", Ansi("FILE_APPEND\tC:\\data\\outside.txt\tX"), std::string(1, '\0'),
       "Refused FILE_APPEND( C:\\data\\outside.txt)"},
      {"append climbing out of the append folder", Ansi("FILE_APPEND\tC:\\data\\append\\..\\x.csv\tX"),
       std::string(1, '\0'), "Refused FILE_APPEND( C:\\data\\append\\..\\x.csv)"},
      {"full buffer without a terminator", std::string(8192, 'A'), "", "8192 bytes without a terminator"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Exchange answer = Send(c.request);
    EXPECT_TRUE(answer.closed);
    EXPECT_EQ(answer.reply, c.reply) << U8(kiv::utf16le::FromBytes(answer.reply));
    EXPECT_EQ(Send(WideZ(u"TIME_GET")).reply.size(), 16u);  // still serving
  }
  // Values that look like SQL stay values.
  ExpectStored(u"ODBC_EXEC_W\t" + book + u"\t" + kInsertOrder + u"\t'); DROP TABLE Orders; --\t1");
  EXPECT_EQ(Orders(), "'); DROP TABLE Orders; --|1\n");
  EXPECT_EQ(Content("C/data/x.csv"), "code\r\nkept\r\n");
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/data/outside.txt"));

  FlushLog();
  for (const Case& c : cases) LogHolds(c.logLine);
  EXPECT_EQ(DayLogs().find("hunter2"), std::string::npos);
}

// Every reply write leaves its line (with the time given, for TIME_GET); a failed statement is
// logged as filled, values in place.
TEST_F(KivDBProgram, RequestLinesShowEachWriteAndTheFilledStatement) {
  Start();
  ASSERT_EQ(Send(WideZ(u"TIME_GET")).reply.size(), 16u);
  EXPECT_EQ(Send(Ansi("FILE_APPEND\tC:\\data\\append\\a.txt\tX")).reply, std::string(1, '\0'));
  EXPECT_NE(Send(WideZ(std::u16string(u"ODBC_EXEC_W\t") + kGeneBookConnect + u"\tINSERT INTO [Missing$] VALUES ('%s')\tx"))
                .reply.size(),
            2u);
  ExpectStored(std::u16string(u"ODBC_EXEC_W\t") + kGeneBookConnect + u"\t" + kInsertOrder + u"\tA1\t5");
  FlushLog();
  ASSERT_TRUE(LogHolds("KivDB stop"));
  const std::string logs = DayLogs();
  for (const char* pattern : {
           R"(\tGetLocalTime\( 0x[0-9a-f]{8}\):\d{4}/\d\d/\d\d:\d\d:\d\d:\d\d\.\d{3}\r\n\tws_write\( \d+, 16\)=16\r\n)",
           R"(\tfclose\( 0x[0-9a-f]{8}\)=0\r\n\tws_writeA\( (\d+), 1\)=1\r\n\tws_close\( \1\)=0\r\n)",
           R"(\tm_odbc\.ExecDirect\( INSERT INTO \[Missing\$\] VALUES \('x'\)\)=8105:\tSQLExecDirect Err\(-1\)\r\n)",
           R"(\tws_write\( \d+, 2\)=2\r\n)",
       }) {
    EXPECT_TRUE(std::regex_search(logs, std::regex(pattern))) << pattern << "\n" << logs;
  }
}

TEST_F(KivDBProgram, PeersOutsideTheAllowedClientsAreRefusedAndLogged) {
  Start("ALLOW=192.0.2.0/24\r\nALLOWLOOPBACK=0\r\n");
  const Exchange answer = Send(WideZ(u"TIME_GET"));
  EXPECT_TRUE(answer.closed);
  EXPECT_EQ(answer.reply, "");
  FlushLog();
  LogHolds("Refused peer 127.0.0.1: not an allowed client");
}

TEST_F(KivDBProgram, DayLogIsUtf16WithByteOrderMarkAndTabIndentedLines) {
  Start();
  Send(WideZ(u"TIME_GET"));
  FlushLog();
  ASSERT_TRUE(LogHolds("KivDB stop"));
  for (const auto& entry : std::filesystem::directory_iterator(root_ / "C/Kiv/VUVUDUZ/Log")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(std::string_view(entry.path().filename().string()).substr(8), "_KivDB.log");
  }
  EXPECT_NE(DayLogs().find("\r\n\tws_opensv()="), std::string::npos);
}

// The log folder is named in the machine's code page like any other path.
TEST_F(KivDBProgram, ALogFolderWithAJapaneseNameIsCreatedAndWritten) {
  MakeFile("C/Kiv/VUVUDUZ/KivDB.ini",
           "\xFF\xFE" + Wide(u"[REALTIME]\r\nPORT=" + U16(std::to_string(port_)) + u"\r\n[LOG]\r\nPATH=\u65e5\u5831\r\n"));
  pid_ = Spawn();
  ASSERT_GT(pid_, 0);
  ASSERT_TRUE(WaitForPort(port_));
  FlushLog();
  const std::filesystem::path folder = root_ / "C/Kiv/VUVUDUZ" / std::filesystem::path(u8"\u65e5\u5831");
  bool written = false;
  for (int waited = 0; waited < kBoundMs && !written; waited += 50) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      written = written || entry.path().filename().string().ends_with("_KivDB.log");
    }
    if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(written);
}

// A second start makes the running server read its settings again: the new port is served.
TEST_F(KivDBProgram, SecondStartRestartsTheRunningServerOnItsNewPort) {
  Start();
  const int oldPort = port_;
  port_ = FreeLoopbackPort();
  WriteIni();
  const pid_t second = Spawn();
  ASSERT_GT(second, 0);
  int status = 0;
  int waited = 0;
  while (::waitpid(second, &status, WNOHANG) == 0 && waited < kBoundMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    waited += 20;
  }
  ASSERT_LT(waited, kBoundMs);
  ASSERT_TRUE(WaitForPort(port_));
  EXPECT_EQ(Send(WideZ(u"TIME_GET")).reply.size(), 16u);
  EXPECT_LT(ConnectLoopback(oldPort), 0);
}

TEST_F(KivDBProgram, StartWhileStartedShowsAlreadyStartAndKeepsServing) {
  const std::filesystem::path boxes = root_ / "boxes.log";
  ::setenv("KIV_MSGBOX_LOG", boxes.c_str(), 1);
  Start();
  ::unsetenv("KIV_MSGBOX_LOG");
  ASSERT_TRUE(PostToServer("273", "1005"));
  // The box is shown by the window thread; requests are answered by the server's own thread.
  std::string shown;
  for (int waited = 0; (shown = Content("boxes.log")).find("Already Start") == std::string::npos && waited < kBoundMs;
       waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(Send(WideZ(u"TIME_GET")).reply.size(), 16u);
  shown = Content("boxes.log");
  EXPECT_NE(shown.find("Already Start"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Already Start"), shown.rfind("Already Start"));
}

TEST_F(KivDBProgram, WithoutRealtimeNoPortIsOpened) {
  MakeFile("C/Kiv/VUVUDUZ/KivDB.ini", "[SERVER]\r\nREALTIME=0\r\n[REALTIME]\r\nPORT=" + std::to_string(port_) + "\r\n");
  pid_ = Spawn();
  ASSERT_GT(pid_, 0);
  bool running = false;
  for (int waited = 0; waited < kBoundMs && !(running = PostToServer("0")); waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(running);
  ASSERT_TRUE(PostToServer("273", "1005"));  // a Start, handled before the message behind it
  ASSERT_TRUE(PostToServer("0"));
  EXPECT_LT(ConnectLoopback(port_), 0);
}

TEST_F(KivDBProgram, CallTreeNamesTheHandlersWithPasswordsMasked) {
  MakeDir("C/Temp/KivStacklog");
  Start();
  EXPECT_EQ(Send(WideZ(u"ODBC_SELECT_W\tDriver={Nope};UID=kiv;PWD=hunter2;\tSELECT 1")).reply, std::string(2, '\0'));
  Send(WideZ(u"ODBC_EXEC2_W\tDriver={Nope};PWD=hunter2;\tDELETE FROM [T$]\tINSERT INTO [T$] VALUES ('%s')\tx"));
  Stop();
  const std::string bytes = Content("C/Temp/Stacklog_KivDB.log");
  const std::string trace = bytes.size() < 2 ? "" : U8(kiv::utf16le::FromBytes(std::string_view(bytes).substr(2)));
  for (const char* name : {"CKivDBApp::InitInstance", "CKivDBDlg::OnBtnStart", "CKivDBDlg::OnCommand",
                           "CKivDBDlg::CmdODBCSelectW", "GetSqlString", "CKivDBDlg::ExcelDeleteRecord",
                           "CKivDBDlg::OnBtnStop"}) {
    EXPECT_NE(trace.find(name), std::string::npos) << name;
  }
  EXPECT_EQ(trace.find("hunter2"), std::string::npos);
  EXPECT_NE(trace.find("PWD=****"), std::string::npos);
}

TEST_F(KivDBProgram, RowsReachPostgresThroughTheMappedBook) {
  PostgresServer* server = FreshPostgres("CREATE TABLE \"Orders\" (code TEXT, qty TEXT);");
  ASSERT_NE(server, nullptr);
  Start("", PostgresTarget(*server));
  ExpectStored(std::u16string(u"ODBC_EXEC_W\t") + kGeneBookConnect + u"\t" + kInsertOrder + u"\tA1\t5");
  ExpectStored(std::u16string(u"ODBC_EXEC2_W\t") + kGeneBookConnect + u"\t\t" + kInsertOrder + u"\t'); DROP TABLE x; --\t6");
  EXPECT_EQ(server->Psql("kivtest", "SELECT code, qty FROM \"Orders\" ORDER BY code"),
            "'); DROP TABLE x; --|6\nA1|5\nok\n");
  EXPECT_EQ(Send(WideZ(std::u16string(u"ODBC_SELECT_W\t") + kGeneBookConnect +
                       u"\tSELECT qty FROM [Orders$] WHERE code = 'A1'"))
                .reply,
            WideZ(u"5"));
  FlushLog();
  EXPECT_EQ(DayLogs().find("secret-word"), std::string::npos);
}

// Another program holds the port: the server says so (a box, an entry of the day log at once,
// both naming the port) instead of running deaf; uploads are still processed.
TEST_F(KivDBProgram, APortTakenByAnotherProgramIsToldNotServedInSilence) {
  const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(other, 4), 0);
  ::setenv("KIV_MSGBOX_LOG", (root_ / "boxes.log").c_str(), 1);
  WriteIni();
  pid_ = Spawn();
  ::unsetenv("KIV_MSGBOX_LOG");
  ASSERT_GT(pid_, 0);
  const std::string told = "KivDB cannot listen on TCP port " + std::to_string(port_);
  std::string shown;
  for (int waited = 0; (shown = Content("boxes.log")).find(told) == std::string::npos && waited < kBoundMs; waited += 20)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(shown.find(told), std::string::npos) << shown;
  EXPECT_NE(DayLogs().find(told), std::string::npos) << DayLogs();
  ::close(other);
}

// A database user who may not make the record of stored pairs is told once, at the first
// connection, what the database's owner must run; requests are served all the same.
TEST_F(KivDBProgram, AUserWhoMayNotMakeTheRecordTableIsToldWhatTheOwnerRuns) {
  PostgresServer* server = FreshPostgres("CREATE TABLE \"Orders\" (code TEXT, qty TEXT); "
                                         "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'clerk') "
                                         "THEN CREATE ROLE clerk LOGIN; END IF; END $$; "
                                         "REVOKE CREATE ON SCHEMA public FROM PUBLIC; GRANT USAGE ON SCHEMA public TO clerk; "
                                         "GRANT SELECT, INSERT ON \"Orders\" TO clerk;");
  ASSERT_NE(server, nullptr);
  std::string clerk = U8(server->OdbcConnect());
  clerk.replace(clerk.find("UID=kiv;"), 8, "UID=clerk;");
  ::setenv("KIV_MSGBOX_LOG", (root_ / "boxes.log").c_str(), 1);
  Start("", "SOURCE01=C:\\data\\Book.xlsx\r\nTARGET01=" + clerk + "\r\n");
  ::unsetenv("KIV_MSGBOX_LOG");
  ExpectStored(std::u16string(u"ODBC_EXEC_W\t") + kGeneBookConnect + u"\t" + kInsertOrder + u"\tA1\t5");
  FlushLog();  // the writer connects again after a restart: told once all the same
  ExpectStored(std::u16string(u"ODBC_EXEC_W\t") + kGeneBookConnect + u"\t" + kInsertOrder + u"\tA2\t6");
  const std::string statement = "CREATE TABLE IF NOT EXISTS ";
  std::string shown;
  for (int waited = 0; (shown = Content("boxes.log")).find(statement) == std::string::npos && waited < kBoundMs;
       waited += 20)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(shown.find(statement), std::string::npos) << shown;
  EXPECT_EQ(shown.find(statement), shown.rfind(statement)) << shown;
  const std::string logs = DayLogs();
  EXPECT_NE(logs.find("has no table \"kiv$applied\""), std::string::npos) << logs;
  EXPECT_EQ(logs.find("secret-word"), std::string::npos);
  EXPECT_EQ(server->Psql("kivtest", "SELECT code FROM \"Orders\" ORDER BY code"), "A1\nA2\nok\n");
}

}  // namespace
}  // namespace kiv::db::testing
