// Faults the data server once had, one row each, on a book kept in SQLite and on the same book
// sent to PostgreSQL: lost rows of two-statement requests, statements beyond what a terminal
// needs, one idle client holding up the others, a deaf server after accept errors, settings not
// read again, log lines lost on SIGTERM, a notice taken for an error, a text folder loaded for
// every request; and what a request could do beyond reading and writing rows: load a library,
// call any function, change the text after it was checked, leave a setting behind for the next
// request or upload, make a reply of any size.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <regex>

#include "server_fixture.h"

namespace kiv::db::testing {
namespace {

using namespace std::chrono_literals;

constexpr char16_t kInsertOrder[] = u"INSERT INTO [Orders$] (code, qty) VALUES ('%s','%s')";

class RequestFaults : public ServerTest, public ::testing::WithParamInterface<Backend> {
 public:
  // The rows below use the fixture as a test body would.
  using ServerTest::Content;
  using ServerTest::DayLogs;
  using ServerTest::FlushLog;
  using ServerTest::LogHolds;
  using ServerTest::MakeDir;
  using ServerTest::MakeFile;
  using ServerTest::pid_;
  using ServerTest::port_;
  using ServerTest::root_;
  using ServerTest::Send;
  using ServerTest::Stop;
  using ServerTest::WriteIni;

 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (GetParam() == Backend::Postgres) {
      pg_ = FreshPostgres();
      ASSERT_NE(pg_, nullptr);
      dbmap_ = PostgresTarget(*pg_);
    }
    Data("CREATE TABLE \"Orders\" (code TEXT, qty TEXT); INSERT INTO \"Orders\" VALUES ('old', '1');");
    MakeDir("C/WORK/PCOUT");
  }


 public:
  // Rows of sql run outside the server, "|" between columns.
  std::string Data(const std::string& sql) {
    if (GetParam() == Backend::SqliteBook) return SqliteBook(sql);
    const std::string rows = pg_->Psql("kivtest", sql);
    return rows.size() >= 3 ? rows.substr(0, rows.size() - 3) : rows;
  }
  std::string Orders() { return Data("SELECT code || '|' || qty FROM \"Orders\" ORDER BY code;"); }

  void StartServer(const std::string& realtime = "", const std::string& more = "") { Start(realtime, dbmap_ + more); }

  // The server's resident memory in kB.
  long Rss() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
  }

  // Terminal 001_002's pair handed to the server as the link program hands it; the result
  // file's text once the server has processed it.
  std::string Upload(const std::string& name, const std::string& header, const std::string& data) {
    MakeFile("C/WORK/PCOUT/" + name + ".hdr", header);
    MakeFile("C/WORK/PCOUT/" + name + ".txt", data);
    const std::string tool = (kiv::process::ProgramFolder() / "kivmsg").string();
    const std::vector<std::string> env{"KIV_ROOT=" + root_.string()};
    std::string message = RunAndCapture({tool, "--root", root_.string(), "register", "KIVDB_CMDUPDATE"}, env);
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
    RunAndCapture({tool, "--root", root_.string(), "post", "--title", "NELVO_KIVDB", message, "0",
                   std::to_string((1 << 16) | 2)},
                  env);
    // The result line is written before the pair goes.
    for (int waited = 0; waited < kBoundMs && std::filesystem::exists(root_ / ("C/WORK/PCOUT/" + name + ".txt"));
         waited += 20)
      std::this_thread::sleep_for(20ms);
    const std::string bytes = Content("C/WORK/PCOUT/001_002.rst");
    return bytes.size() < 2 ? "" : U8(kiv::utf16le::FromBytes(std::string_view(bytes).substr(2)));
  }

  // The reply's text without its terminator.
  std::u16string Reply(const std::u16string& request) {
    const Exchange answer = Send(WideZ(request));
    EXPECT_TRUE(answer.closed);
    std::u16string text = kiv::utf16le::FromBytes(answer.reply);
    EXPECT_TRUE(!text.empty() && text.back() == u'\0') << U8(text);
    if (!text.empty()) text.pop_back();
    return text;
  }

  PostgresServer* pg_ = nullptr;
  std::string dbmap_;
};

struct FaultRow {
  const char* fault;
  std::function<void(RequestFaults&)> check;
};

const std::u16string kBook = kGeneBookConnect;
const std::u16string kEmpty;

const FaultRow kRows[] = {
    {"a failing second statement undid the whole-table delete of the first",
     [](RequestFaults& t) {
       t.MakeFile("C/data/Csv/DATA.csv", "code,qty\r\nold,1\r\n");
       t.StartServer();
       EXPECT_EQ(t.Reply(u"ODBC_EXEC2_W\t" + kBook + u"\tDELETE FROM [Orders$]\tINSERT INTO [Missing$] VALUES ('%s')\tx")
                     .rfind(u"SQLSTATE: ", 0),
                 0u);
       EXPECT_EQ(t.Orders(), "old|1\n");
       EXPECT_NE(t.Reply(std::u16string(u"ODBC_EXEC2_W\t") + kTextConnect +
                         u"\tdelete from [DATA.csv]\tINSERT INTO [Missing.csv] VALUES ('%s')\tx"),
                 kEmpty);
       EXPECT_EQ(t.Content("C/data/Csv/DATA.csv"), "code,qty\r\nold,1\r\n");
       // Both statements succeed: the delete and the row are stored together.
       EXPECT_EQ(t.Reply(u"ODBC_EXEC2_W\t" + kBook + u"\tDELETE FROM [Orders$]\t" + kInsertOrder + u"\tnew\t2"), kEmpty);
       EXPECT_EQ(t.Orders(), "new|2\n");
     }},
    {"statements that create, attach or drop ran for any client, and texts split where the database does not",
     [](RequestFaults& t) {
       t.Data("CREATE TABLE \"Victim\" (a TEXT);");
       t.StartServer("", "[SQL]\r\nALLOW=CREATE\r\n");
       const std::string vacuumed = (t.root_ / "C/data/copy.sqlite").string();
       const bool postgres = t.GetParam() == Backend::Postgres;
       // Each is refused where it is two statements or a kind not allowed; on SQLite some are
       // one statement that fails (SQLite has no E'' literals, nested comments or SELECT INTO).
       const struct {
         std::u16string request;
         bool refusedOnSqlite;
       } rows[] = {
           {u"ODBC_EXEC_W\t" + kBook + u"\tDROP TABLE [Orders$]\t", true},
           {u"ODBC_EXEC_W\t" + kBook + u"\tVACUUM INTO '" + U16(vacuumed) + u"'\t", true},
           {u"ODBC_EXEC_W\t" + kBook + u"\tATTACH DATABASE '" + U16(vacuumed) + u"' AS other\t", true},
           {u"ODBC_EXEC_W\t" + kBook + u"\tPRAGMA journal_mode=OFF\t", true},
           {u"ODBC_EXEC_W\t" + kBook + u"\tINSERT INTO [Orders$] (code) VALUES ('x'); DROP TABLE [Orders$]\t", true},
           {u"ODBC_EXEC_W\t" + kBook + u"\tSELECT code INTO copied FROM [Orders$]\t", false},
           {u"ODBC_EXEC_W\t" + kBook + u"\tSELECT $a$'$a$; DROP TABLE [Victim$]; --'\t", false},
           {u"ODBC_EXEC_W\t" + kBook + u"\tSELECT E'\\'' ; DROP TABLE [Victim$]; --'\t", false},
           {u"ODBC_EXEC_W\t" + kBook + u"\tSELECT 1 AS x$y$; DROP TABLE [Victim$]; SELECT 1 AS z$y$\t", true},
           {u"ODBC_EXEC_W\t" + kBook + u"\tSELECT 1 --\r; DROP TABLE [Victim$]\t", false},
           {u"ODBC_EXEC_W\t" + kBook + u"\tSELECT 1 /* /* */ ' */ ; DROP TABLE [Victim$]; --'\t", false},
           // The same inside a template that takes a value.
           {u"ODBC_EXEC_W\t" + kBook + u"\tSELECT E'\\'' ; DROP TABLE [Victim$]; --' AS '%s'\tx", false},
           {u"ODBC_EXEC2_W\t" + kBook + u"\t\tSELECT 1 AS x$y$; DROP TABLE [Victim$]; SELECT '%s' AS z$y$\tx", true},
           {u"ODBC_SELECT_W\t" + kBook + u"\tSELECT 1 /* /* */ ' */ ; DROP TABLE [Victim$]; --'", false},
       };
       for (const auto& row : rows) {
         SCOPED_TRACE(U8(row.request));
         const std::u16string reply = t.Reply(row.request);
         if (postgres || row.refusedOnSqlite) {
           EXPECT_EQ(reply, row.request.rfind(u"ODBC_SELECT_W", 0) == 0 ? kEmpty : u"The statement was refused.");
         }
       }
       EXPECT_EQ(t.Orders(), "old|1\n");
       EXPECT_EQ(t.Data("SELECT count(*) FROM \"Victim\";"), "0\n");
       EXPECT_FALSE(std::filesystem::exists(vacuumed));
       // The kinds a terminal needs still run, and so does a kind KivDB.ini adds, except on a
       // text folder.
       EXPECT_EQ(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\t" + kInsertOrder + u"\tnew;--\t2"), kEmpty);
       EXPECT_EQ(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\tUPDATE [Orders$] SET qty = '3' WHERE code = '%s'\tnew;--"), kEmpty);
       EXPECT_EQ(t.Reply(u"ODBC_SELECT_W\t" + kBook + u"\tSELECT qty FROM [Orders$] WHERE code = 'new;--'"), u"3");
       EXPECT_EQ(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\tDELETE FROM [Orders$] WHERE code = '%s'\told"), kEmpty);
       EXPECT_EQ(t.Orders(), "new;--|3\n");
       EXPECT_EQ(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\tCREATE TABLE made (a TEXT)\t"), kEmpty);
       EXPECT_EQ(t.Reply(std::u16string(u"ODBC_EXEC_W\t") + kTextConnect + u"\tCREATE TABLE made (a TEXT)\t"),
                 u"The statement was refused.");
       t.FlushLog();
       t.LogHolds("Refused statement( DROP TABLE [Orders$])");
     }},
    {"one client that sent nothing held every other request",
     [](RequestFaults& t) {
       // The idle client's time-out is longer than any wait of the test: the others are
       // answered while it still holds its connection.
       t.StartServer("TIMEOUT=60000\r\n");
       const int idle = ConnectLoopback(t.port_);
       ASSERT_GE(idle, 0);
       EXPECT_EQ(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\t" + kInsertOrder + u"\tA1\t5"), kEmpty);
       EXPECT_EQ(t.Send(WideZ(u"TIME_GET")).reply.size(), 16u);
       char byte = 0;
       EXPECT_EQ(::recv(idle, &byte, 1, MSG_DONTWAIT), -1);  // not closed by the server
       EXPECT_EQ(errno, EAGAIN);
       ::close(idle);
       EXPECT_EQ(t.Orders(), "A1|5\nold|1\n");
     }},
    {"the server stopped accepting after an accept error",
     [](RequestFaults& t) {
       // Few descriptors: the idle clients use them up and accept fails until they leave.
       rlimit saved{};
       ::getrlimit(RLIMIT_NOFILE, &saved);
       rlimit low = saved;
       low.rlim_cur = 48;
       ::setrlimit(RLIMIT_NOFILE, &low);
       t.StartServer("TIMEOUT=60000\r\nCOUNT=128\r\n");
       ::setrlimit(RLIMIT_NOFILE, &saved);
       std::vector<int> idle;
       for (int i = 0; i < 64; ++i) idle.push_back(ConnectLoopback(t.port_));
       // The server holds as many as it may.
       const auto open = [&] {
         std::size_t count = 0;
         std::error_code ec;
         for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(t.pid_) + "/fd", ec);
              it != std::filesystem::directory_iterator(); it.increment(ec))
           ++count;
         return count;
       };
       // Wait until the count settles: the server has taken all it can and accept is failing.
       // (The exact count depends on what the process inherited, so the log line is the proof.)
       std::size_t last = open();
       for (int waited = 0, still = 0; still < 15 && waited < kBoundMs; waited += 20) {
         std::this_thread::sleep_for(20ms);
         const std::size_t now = open();
         still = now == last ? still + 1 : 0;
         last = now;
       }
       EXPECT_GE(open() + 4, low.rlim_cur);
       for (const int fd : idle) ::close(fd);
       EXPECT_EQ(t.Send(WideZ(u"TIME_GET")).reply.size(), 16u);
       EXPECT_EQ(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\t" + kInsertOrder + u"\tA1\t5"), kEmpty);
       t.FlushLog();
       t.LogHolds("ws_opensv()=-1: error 24, accepting again in ");
     }},
    {"a second start kept the data-source map and append folders it had",
     [](RequestFaults& t) {
       t.StartServer();
       EXPECT_EQ(t.Send(std::string("FILE_APPEND\tC:\\data\\later\\a.txt\tX") + '\0').reply, std::string(1, '\0'));
       EXPECT_FALSE(std::filesystem::exists(t.root_ / "C/data/later/a.txt"));
       t.MakeDir("C/data/later");
       const std::string n = t.dbmap_.empty() ? "01" : "02";
       const std::string map = t.dbmap_ + "SOURCE" + n + "=C:\\data\\Other.xls\r\nTARGET" + n + "=" +
                               (t.GetParam() == Backend::Postgres
                                    ? U8(t.pg_->OdbcConnect())
                                    : "Driver=SQLite3;Database=" + (t.root_ / "C/data/Book.sqlite").string() + ";") +
                               "\r\n";
       t.WriteIni("", map, "C:\\data\\later");
       t.FlushLog();  // Stop and Start, as a second KivDB asks
       EXPECT_EQ(t.Send(std::string("FILE_APPEND\tC:\\data\\later\\a.txt\tX") + '\0').reply, std::string(1, '\0'));
       EXPECT_EQ(t.Content("C/data/later/a.txt"), "X");
       EXPECT_EQ(t.Reply(u"ODBC_EXEC_W\tDriver={Microsoft Excel Driver (*.xls)};dbq=C:\\data\\Other.xls;\t" +
                         std::u16string(kInsertOrder) + u"\tB2\t6"),
                 kEmpty);
       EXPECT_EQ(t.Orders(), "B2|6\nold|1\n");
     }},
    {"the pending log lines were lost on SIGTERM",
     [](RequestFaults& t) {
       t.StartServer();
       EXPECT_EQ(t.Send(WideZ(u"TIME_GET")).reply.size(), 16u);
       ASSERT_EQ(::kill(t.pid_, SIGTERM), 0);
       int status = 0;
       ASSERT_EQ(::waitpid(t.pid_, &status, 0), t.pid_);
       t.pid_ = -1;
       EXPECT_TRUE(WIFEXITED(status));
       EXPECT_NE(t.DayLogs().find("\tGetLocalTime( "), std::string::npos) << t.DayLogs();
     }},
    {"a notice after a statement that ran was answered as an error",
     [](RequestFaults& t) {
       if (t.GetParam() == Backend::Postgres) {
         t.Data("CREATE FUNCTION tell() RETURNS trigger AS $$ BEGIN RAISE NOTICE 'row %', NEW.code; RETURN NEW; END $$ "
                "LANGUAGE plpgsql; CREATE TRIGGER tell BEFORE INSERT ON \"Orders\" FOR EACH ROW EXECUTE FUNCTION tell();");
       }
       t.StartServer();
       EXPECT_EQ(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\t" + kInsertOrder + u"\tonce\t1"), kEmpty);
       EXPECT_EQ(t.Orders(), "old|1\nonce|1\n");
     }},
    {"a text folder was loaded again for every request",
     [](RequestFaults& t) {
       t.MakeFile("C/data/Csv/DATA.csv", "code,qty\r\nold,1\r\n");
       t.MakeDir("C/Temp/KivStacklog");
       t.StartServer();
       const std::u16string insert = std::u16string(u"ODBC_EXEC_W\t") + kTextConnect +
                                     u"\tINSERT INTO [DATA.csv] (code, qty) VALUES ('%s','%s')\t";
       for (int i = 0; i < 3; ++i) EXPECT_EQ(t.Reply(insert + U16(std::to_string(i)) + u"\t1"), kEmpty);
       // A change by another program is seen by the next request.
       t.MakeFile("C/data/Csv/DATA.csv", "code,qty\r\nedited,9\r\n");
       EXPECT_EQ(t.Reply(std::u16string(u"ODBC_SELECT_W\t") + kTextConnect + u"\tSELECT code FROM [DATA.csv]"),
                 u"edited");
       t.Stop();
       const std::string bytes = t.Content("C/Temp/Stacklog_KivDB.log");
       const std::string trace = bytes.size() < 2 ? "" : U8(kiv::utf16le::FromBytes(std::string_view(bytes).substr(2)));
       std::size_t loads = 0;
       for (std::size_t at = trace.find("CKivOdbc::Connect("); at != std::string::npos;
            at = trace.find("CKivOdbc::Connect(", at + 1))
         ++loads;
       // The first load and the one after the change.
       EXPECT_EQ(loads, 2u) << trace;
     }},
    {"any client could load and run a shared library in the server, and call any function",
     [](RequestFaults& t) {
       t.StartServer();
       const std::u16string probe = U16((kiv::process::ProgramFolder() / "libkivdb_probe.so").string());
       const std::u16string text = kTextConnect;
       // Each is refused, or fails as a function the data source does not have: never run.
       const std::u16string selects[] = {
           u"ODBC_SELECT_W\t" + kBook + u"\tSELECT load_extension('libc.so.6', 'abort')",
           u"ODBC_SELECT_W\t" + kBook + u"\tSELECT load_extension('" + probe + u"')",
           u"ODBC_SELECT_W\t" + text + u"\tSELECT load_extension('" + probe + u"')",
           u"ODBC_SELECT_W\t" + kBook + u"\tSELECT pg_read_file('/etc/hostname')",
           u"ODBC_SELECT_W\t" + kBook + u"\tSELECT lo_import('/etc/hostname')",
           u"ODBC_SELECT_W\t" + kBook + u"\tSELECT * FROM dblink('host=127.0.0.1', 'SELECT 1') AS d(a int)",
           u"ODBC_SELECT_W\t" + kBook + u"\tSELECT set_config('search_path', 'other', false)",
       };
       for (const std::u16string& request : selects) EXPECT_EQ(t.Reply(request), kEmpty) << U8(request);
       EXPECT_EQ(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\tINSERT INTO [Orders$] (code) SELECT load_extension('" + probe +
                         u"')\t"),
                 u"The statement was refused.");
       // (SQLite has no such function: it fails, and says so.)
       EXPECT_NE(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\tINSERT INTO [Orders$] (code) VALUES (pg_read_file('%s'))\t/etc/hostname"),
                 kEmpty);
       EXPECT_FALSE(std::filesystem::exists(t.root_ / "probe-ran"));
       // The server still answers, and the ordinary functions of a design still run.
       EXPECT_EQ(t.Send(WideZ(u"TIME_GET")).reply.size(), 16u);
       EXPECT_EQ(t.Reply(u"ODBC_SELECT_W\t" + kBook + u"\tSELECT upper(code) || '-' || count(*) FROM [Orders$] GROUP BY code"),
                 u"OLD-1");
       EXPECT_EQ(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\tINSERT INTO [Orders$] (code, qty) VALUES (lower('%s'), CAST(%s AS TEXT))\tNEW\t2"),
                 kEmpty);
       EXPECT_EQ(t.Orders(), "new|2\nold|1\n");
       t.FlushLog();
       t.LogHolds("Refused statement( SELECT load_extension(");
     }},
    {"the update number was filled in after the check, and could end a dollar quote elsewhere",
     [](RequestFaults& t) {
       t.Data("CREATE TABLE \"Victim\" (a TEXT);");
       t.StartServer();
       const std::u16string tagged = u"SELECT $a$ $a$UPDATE_NUMBER$ , $a$ ; DROP TABLE \"Victim\"; SELECT $a$ , $a$UPDATE_NUMBER$ $a$ , %s";
       EXPECT_NE(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\t" + tagged + u"\t1"), kEmpty);
       EXPECT_EQ(t.Upload("001_002_tag", Header(u"ODBC_EXEC_W", kBook, u"", tagged), Utf16File(u"1\r\n")),
                 "[RESULT]\r\n01=8105,0,0,001_002_tag.txt\r\n");
       EXPECT_EQ(t.Data("SELECT count(*) FROM \"Victim\";"), "0\n");
       // The number inside quotes, in the text and in a value, is still filled in.
       EXPECT_EQ(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\tINSERT INTO [Orders$] (code, qty) VALUES ('n', '$UPDATE_NUMBER')\t"),
                 kEmpty);
       EXPECT_EQ(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\tINSERT INTO [Orders$] (code, qty) VALUES ('%s', 'v')\tn $UPDATE_NUMBER"),
                 kEmpty);
       const std::string numbers = t.Data("SELECT qty || code FROM \"Orders\" WHERE code LIKE 'n%' ORDER BY qty;");
       EXPECT_TRUE(std::regex_match(numbers, std::regex("\\d{8}_\\d{6}_\\d{3}_\\d{4}n\nvn \\d{8}_\\d{6}_\\d{3}_\\d{4}\n")))
           << numbers;
     }},
    {"an upload header was checked only in the shape of its template, not as each record fills it",
     [](RequestFaults& t) {
       t.Data("CREATE TABLE \"Victim\" (a TEXT);");
       t.StartServer();
       EXPECT_EQ(t.Upload("001_002_shape",
                          Header(u"ODBC_EXEC_W", kBook, u"", u"SELECT $a%s$ x $a1$ ; DROP TABLE \"Victim\"; SELECT $a1$ y $a%s$"),
                          Utf16File(u"1\t1\r\n")),
                 "[RESULT]\r\n01=8105,0,0,001_002_shape.txt\r\n");
       EXPECT_EQ(t.Data("SELECT count(*) FROM \"Victim\";"), "0\n");
       // A template whose records are plain still stores them all.
       EXPECT_EQ(t.Upload("001_002_plain", Header(u"ODBC_EXEC_W", kBook, u"", kInsertOrder), Utf16File(u"u1\t1\r\nu2\t2\r\n")),
                 "[RESULT]\r\n01=0,2,0,001_002_plain.txt\r\n");
     }},
    {"a setting one request made stayed for every later request and upload on the connection",
     [](RequestFaults& t) {
       t.Data("CREATE TABLE \"Victim\" (a TEXT);");
       const bool postgres = t.GetParam() == Backend::Postgres;
       // Widened, so that the settings can be changed at all: they must not outlive the request.
       t.StartServer("", postgres ? "[SQL]\r\nALLOW=SET\r\n" : "[SQL]\r\nALLOW=PRAGMA\r\n");
       const std::u16string change = postgres ? u"SET standard_conforming_strings = off" : u"PRAGMA case_sensitive_like = 1";
       EXPECT_NE(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\tSELECT set_config('standard_conforming_strings', 'off', false)\t"),
                 kEmpty);
       // What the change would change: a backslash escaping in a literal, LIKE telling letter case.
       const std::u16string unchanged = postgres ? u"SELECT length('\\\\')" : u"SELECT count(*) FROM [Orders$] WHERE code LIKE 'OLD'";
       const std::u16string asBefore = postgres ? u"2" : u"1";
       EXPECT_EQ(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\t" + change + u"\t"), kEmpty);
       // Read as PostgreSQL's parser reads it (standard strings), this is one statement storing
       // one row; with backslashes as escapes it would drop the table.
       const std::u16string backslash =
           u"INSERT INTO [Orders$] (code) SELECT '\\' || '; DROP TABLE \"Victim\"; --' WHERE %s = 1";
       EXPECT_EQ(t.Reply(u"ODBC_EXEC_W\t" + kBook + u"\t" + backslash + u"\t1"), kEmpty);
       EXPECT_EQ(t.Reply(u"ODBC_SELECT_W\t" + kBook + u"\t" + unchanged), asBefore);
       // The same across an upload: its first statement changes the setting, its records and
       // the requests after it do not see it.
       EXPECT_EQ(t.Upload("001_002_set", Header(u"ODBC_EXEC2_W", kBook, change, backslash), Utf16File(u"1\r\n")),
                 "[RESULT]\r\n01=0,1,0,001_002_set.txt\r\n");
       EXPECT_EQ(t.Reply(u"ODBC_SELECT_W\t" + kBook + u"\t" + unchanged), asBefore);
       EXPECT_EQ(t.Data("SELECT count(*) FROM \"Victim\";"), "0\n");
       EXPECT_EQ(t.Data("SELECT count(*) FROM \"Orders\" WHERE code = '\\; DROP TABLE \"Victim\"; --';"), "2\n");
     }},
    {"a reply had no bound: the server read every row of a huge selection into memory",
     [](RequestFaults& t) {
       t.Data(t.GetParam() == Backend::Postgres
                  ? "CREATE TABLE \"Big\" AS SELECT lpad(i::text, 4, '0') AS code FROM generate_series(1, 2000) i;"
                  : "CREATE TABLE Big AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                    "SELECT printf('%04d', i) AS code FROM n;");
       t.StartServer();
       const long before = t.Rss();
       // 4,000,000 rows of 9 characters: the reply takes the whole rows that fit in 8192 bytes.
       const std::u16string rows = t.Reply(u"ODBC_SELECT_W\t" + kBook + u"\tSELECT a.code, b.code FROM [Big$] a, [Big$] b");
       EXPECT_EQ(rows.size(), 4095u / 9 * 9);
       EXPECT_EQ(rows.substr(4, 1), u"\t");
       const Exchange ansi = t.Send(std::string("ODBC_SELECT\t") + U8(kBook) + "\tSELECT a.code FROM \"Big\" a, \"Big\" b" + '\0');
       EXPECT_EQ(ansi.reply.size(), 8191u / 4 * 4 + 1);
       EXPECT_LT(t.Rss() - before, 32 * 1024) << before;
       EXPECT_EQ(t.Send(WideZ(u"TIME_GET")).reply.size(), 16u);
     }},
};

TEST_P(RequestFaults, EachFaultIsMended) {
  for (const FaultRow& row : kRows) {
    SCOPED_TRACE(row.fault);
    row.check(*this);
    if (HasFatalFailure()) return;
    Stop();
    // The next row starts from the same data.
    std::error_code ec;
    std::filesystem::remove_all(root_ / "C/Kiv/VUVUDUZ/Log", ec);
    std::filesystem::remove_all(root_ / "C/Temp", ec);
    std::filesystem::remove_all(root_ / "C/data/Csv", ec);
    std::filesystem::remove_all(root_ / "C/WORK/PCOUT", ec);
    MakeDir("C/data/Csv");
    MakeDir("C/WORK/PCOUT");
    if (GetParam() == Backend::Postgres)
      pg_->Psql("kivtest", "DROP SCHEMA public CASCADE; CREATE SCHEMA public;");
    else
      std::filesystem::remove(root_ / "C/data/Book.sqlite", ec);
    Data("CREATE TABLE \"Orders\" (code TEXT, qty TEXT); INSERT INTO \"Orders\" VALUES ('old', '1');");
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, RequestFaults, ::testing::Values(Backend::SqliteBook, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::Postgres ? "Postgres" : "Sqlite"; });

}  // namespace
}  // namespace kiv::db::testing
