// The whole upload road on one PC machine: upload pairs as a terminal leaves them in the link
// program's SRC folder go KivFLink → KivLink → KivDBCmd → KivDB, into a book kept in SQLite, a
// book sent to PostgreSQL, a text folder and an appended file; the result file comes back to SRC
// and the exit codes tell the chain's outcome. The data server answers live requests meanwhile,
// and a kill -9 in the middle of a file leaves it unapplied and unreported until a rerun applies
// it once.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "../../pc-tools/KivDB/tests/db_fixture.h"
#include "../../platform/tests/free_port.h"
#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/machine/machine.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"

extern char** environ;

namespace kiv::db::testing {
namespace {

namespace fs = std::filesystem;
constexpr int kBoundMs = 60000;

constexpr char16_t kBook[] = u"Driver={Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)};dbq=C:\\data\\Book.xlsx;";
constexpr char16_t kPgBook[] = u"Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\data\\Remote.xls;";
constexpr char16_t kCsv[] = u"Driver={Microsoft Text Driver (*.txt; *.csv)};dbq=C:\\data\\Csv;";
constexpr char16_t kInsert[] = u"INSERT INTO [Orders$] (code, qty) VALUES ('%s','%s')";

std::string Utf16(std::u16string_view text) { return "\xFF\xFE" + kiv::utf16le::ToBytes(text); }

std::string Header(std::u16string_view cmd, std::u16string_view arg1, std::u16string_view arg2,
                   std::u16string_view arg3, bool end = true) {
  std::u16string text = u"[DATA]\r\nSIZE=0000000000\r\nTYPE=TAB\r\nCMD=" + std::u16string(cmd) + u"\r\nARG1=" +
                        std::u16string(arg1) + u"\r\nARG2=" + std::u16string(arg2) + u"\r\nARG3=" +
                        std::u16string(arg3) + u"\r\nARG4=\r\n";
  return Utf16(end ? text + u"END=1\r\n" : text);
}

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

// The reply to a TIME_GET: its 16 bytes, or fewer when the server did not answer whole.
std::size_t TimeReply(int port) {
  const int fd = Connect(port);
  if (fd < 0) return 0;
  const std::string request = kiv::utf16le::ToBytes(u"TIME_GET") + std::string(2, '\0');
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::size_t got = 0;
  char chunk[64];
  for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) got += static_cast<std::size_t>(n);
  ::close(fd);
  return got;
}

class UploadRoad : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\nlangid=0x0411\n");
    ::setenv("KIV_ROOT", root_.c_str(), 1);
    ::setenv("LD_LIBRARY_PATH", kiv::process::ProgramFolder().c_str(), 1);
    for (const char* program : {"KivDB", "KivLink", "KivDBCmd", "KivFLink"})
      fs::copy_file(kiv::process::ProgramFolder() / program, MakeDir("C/Kiv/VUVUDUZ") / program);
    // The link program serves terminals over TCP on a port of its own; it ends when its library cannot start.
    MakeFile("C/Kiv/VUVUDUZ/KivLink.ini",
             "[COMMON]\r\nIF=NEW_ETHERNET\r\n[ETHERNET]\r\nPORTNO=" + std::to_string(kiv::testing::FreeLoopbackPort()) +
                 "\r\nMAX_IO=1\r\n[PC]\r\nSRC_PATH=..\\SRC\r\nDST_PATH=..\\..\\WORK\\PCOUT\r\n");
    MakeFile("C/Kiv/SYSINI/_System.ini", Utf16(u"[INFO]\r\nGROUP=1\r\nTERM=2\r\n"));
    MakeFile("C/Kiv/VUVUDUZ/en/KivMsgDM.ini",
             "[MESSAGE]\r\n8001=The header is incomplete.\r\n8005=Data manager\r\n8006=Done\r\n8007=Failed\r\n"
             "8008=Records\r\n8009=Records stored: \r\n8010=.\r\n8011=Not stored:\r\n8012=Reason:\r\n"
             "8013=(stored before the failure:\r\n8014=)\r\n");
    MakeDir("C/Kiv/SRC");
    MakeDir("C/WORK/PCOUT");
    MakeDir("C/data/append");
    MakeFile("C/data/Csv/DATA.csv", "code,qty\r\nold,1\r\n");
    SqliteBook("CREATE TABLE Orders (code TEXT PRIMARY KEY, qty TEXT); INSERT INTO Orders VALUES ('old', '1');");
    port_ = kiv::testing::FreeLoopbackPort();
  }
  void TearDown() override {
    StopProcess(link_);
    StopProcess(server_);
    TempMachine::TearDown();
  }

  void WriteKivDBIni(const std::string& extraMap = "") {
    MakeFile("C/Kiv/VUVUDUZ/KivDB.ini", "[REALTIME]\r\nPORT=" + std::to_string(port_) +
                                            "\r\n[LOG]\r\nPATH=Log\r\n[FILE_APPEND]\r\nROOT01=C:\\data\\append\r\n"
                                            "[DBMAP]\r\nROOT01=C:\\data\r\n" + extraMap);
  }
  std::string SqliteBook(const std::string& sql) {
    return RunAndCapture(SqliteProgram(root_ / "C/data/Book.sqlite", sql));
  }

  win::HANDLE Start(const std::string& program, const std::u16string& arguments) {
    const std::u16string path = kiv::text::Utf8ToUtf16((root_ / "C/Kiv/VUVUDUZ" / program).string());
    std::u16string line = u"\"" + path + u"\"" + (arguments.empty() ? u"" : u" " + arguments);
    win::STARTUPINFO startup{};
    win::PROCESS_INFORMATION process{};
    if (!win::CreateProcess(path.c_str(), line.data(), nullptr, nullptr, 0, 0, nullptr, nullptr, &startup, &process))
      return 0;
    win::CloseHandle(process.hThread);
    return process.hProcess;
  }
  std::uint32_t Finish(win::HANDLE process) {
    win::DWORD code = 0xFFFFFFFF;
    if (win::WaitForSingleObject(process, kBoundMs) == win::WAIT_OBJECT_0) win::GetExitCodeProcess(process, &code);
    win::CloseHandle(process);
    return code;
  }
  void StopProcess(win::HANDLE& process) {
    if (process == 0) return;
    win::TerminateProcess(process, 1);
    win::WaitForSingleObject(process, kBoundMs);
    win::CloseHandle(process);
    process = 0;
  }
  // Starts the data server and the link program and waits until both serve.
  void StartPrograms() {
    server_ = Start("KivDB", u"");
    ASSERT_NE(server_, 0);
    bool up = false;
    for (int waited = 0; waited < kBoundMs && !(up = TimeReply(port_) == 16); waited += 20) win::Sleep(20);
    ASSERT_TRUE(up);
    if (link_ == 0) {
      link_ = Start("KivLink", u"");
      ASSERT_NE(link_, 0);
      const auto linkUp = [&] {
        return !RunAndCapture({(kiv::process::ProgramFolder() / "kivmsg").string(), "--root", root_.string(), "find",
                               "--title", "NELVO_KIVLINK"},
                              {"KIV_ROOT=" + root_.string()})
                    .empty();
      };
      for (int waited = 0; waited < kBoundMs && !(up = linkUp()); waited += 20) win::Sleep(20);
      ASSERT_TRUE(up);
    }
  }
  bool Exists(const std::string& relative) const { return fs::exists(root_ / relative); }
  // A writer is inside a transaction on the book while its journal has a live header: a kept
  // journal outlives its transactions with its header zeroed.
  bool InsideBookTransaction() const {
    std::ifstream in(root_ / "C/data/Book.sqlite-journal", std::ios::binary);
    char head[8] = {};
    return in.read(head, sizeof head) && std::any_of(std::begin(head), std::end(head), [](char c) { return c != 0; });
  }
  std::string Pair(const std::string& name, const std::string& header, const std::string& data) {
    MakeFile("C/Kiv/SRC/" + name + ".hdr", header);
    MakeFile("C/Kiv/SRC/" + name + ".txt", data);
    return name;
  }

  int port_ = 0;
  win::HANDLE server_ = 0;
  win::HANDLE link_ = 0;
};

TEST_F(UploadRoad, PairsReachTheirSourcesAndTheResultComesBack) {
  PostgresServer pg;
  ASSERT_TRUE(pg.Start());
  ASSERT_FALSE(pg.Psql("kivtest", "CREATE TABLE \"Orders\" (code TEXT PRIMARY KEY, qty TEXT);").empty());
  WriteKivDBIni("SOURCE01=C:\\data\\Remote.xls\r\nTARGET01=" + U8(pg.OdbcConnect()) + "\r\n");
  Pair("001_002_a", Header(u"ODBC_EXEC2_W", kBook, u"DELETE FROM [Orders$];", kInsert),
       Utf16(u"a1\t1\r\na2\t2\r\na3\t3\r\n"));
  // Fails at its third statement: nothing of it is stored.
  Pair("001_002_b", Header(u"ODBC_EXEC_W", kBook, u"", kInsert), "b1\t1\r\nb2\t2\r\na1\t3\r\nb4\t4\r\n");
  MakeFile("C/data/append/log.txt", Utf16(u"first\r\n"));
  Pair("001_002_c", Header(u"FILE_APPEND_W", u"C:\\data\\append\\log.txt", u"", u""),
       Utf16(u"second\r\nat $UPDATE_NUMBER          .\r\n"));
  Pair("001_002_d", Header(u"ODBC_EXEC_W", kBook, u"", kInsert, false), "d\t1\r\n");
  // Narrow data of ODBC_EXEC2 is in the system code page.
  Pair("001_002_e",
       Header(u"ODBC_EXEC2", kCsv, u"",
              u"INSERT INTO [DATA.csv] (code, qty) VALUES ('%s','%s')"),
       "\x93\xFA\x96\x7B\t7\r\n");
  Pair("001_002_f", Header(u"ODBC_EXEC_W", kPgBook, u"", kInsert), "p1\t1\r\np2\t2\r\n");
  Pair("001_003_x", Header(u"ODBC_EXEC_W", kBook, u"", kInsert), "other\t1\r\n");
  StartPrograms();

  // Live requests go on while the upload runs.
  std::atomic<bool> done{false};
  std::atomic<int> answered{0};
  std::atomic<int> unanswered{0};
  std::thread live([&] {
    while (!done) (TimeReply(port_) == 16 ? answered : unanswered)++;
  });
  const std::uint32_t code = Finish(Start("KivFLink", u"/Y=USB /T"));
  done = true;
  live.join();
  EXPECT_EQ(code, 0u);
  EXPECT_GT(answered, 0);
  EXPECT_EQ(unanswered, 0);

  EXPECT_EQ(Content("C/Kiv/SRC/001_002.rst"),
            Utf16(u"[RESULT]\r\n01=0,3,0,001_002_a.txt\r\n02=8105,2,0,001_002_b.txt\r\n03=0,2,0,001_002_c.txt\r\n"
                  u"04=8001,0,0,001_002_d.txt\r\n05=0,1,0,001_002_e.txt\r\n06=0,2,0,001_002_f.txt\r\n"));
  EXPECT_EQ(SqliteBook("SELECT code || '|' || qty FROM Orders ORDER BY code;"), "a1|1\na2|2\na3|3\n");
  EXPECT_EQ(pg.Psql("kivtest", "SELECT code || '|' || qty FROM \"Orders\" ORDER BY code"), "p1|1\np2|2\nok\n");
  const std::string appended = kiv::text::Utf16ToUtf8(kiv::utf16le::FromBytes(Content("C/data/append/log.txt").substr(2)));
  EXPECT_TRUE(std::regex_match(appended, std::regex("first\r\nsecond\r\nat \\d{8}_\\d{6}_\\d{3}_\\d{4}\\.\r\n")))
      << appended;
  EXPECT_NE(Content("C/data/Csv/DATA.csv").find("\x93\xFA\x96\x7B"), std::string::npos) << Content("C/data/Csv/DATA.csv");
  // The processed pairs are gone on both sides; another terminal's pair was not touched.
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
    EXPECT_FALSE(Exists(std::string("C/Kiv/SRC/001_002_") + name + ".txt")) << name;
    EXPECT_FALSE(Exists(std::string("C/WORK/PCOUT/001_002_") + name + ".hdr")) << name;
  }
  EXPECT_TRUE(Exists("C/Kiv/SRC/001_003_x.txt"));
  // The failed pair's navigator message names it and tells how many records had run.
  const std::string navi = Content("C/Kiv/VUVUDUZ/KivNavi_00000001.txt");
  EXPECT_NE(kiv::text::Utf16ToUtf8(kiv::utf16le::FromBytes(navi.substr(2)))
                .find("[MESSAGE]\r\n01=Not stored:\r\n02=b\r\n03=Reason:\r\n04=\r\n05=(stored before the failure:2)\r\n"),
            std::string::npos)
      << kiv::text::Utf16ToUtf8(kiv::utf16le::FromBytes(navi.substr(2)));

  // Nothing new in SRC: a second run reports nothing and ends well.
  EXPECT_EQ(Finish(Start("KivFLink", u"/Y=USB /T")), 0u);
  EXPECT_EQ(Content("C/Kiv/SRC/001_002.rst"), Utf16(u"[RESULT]\r\n"));
}

TEST_F(UploadRoad, KillNineInTheMiddleOfAFileLeavesItForTheRerun) {
  WriteKivDBIni();
  constexpr int kRows = 200000;
  std::string rows;
  for (int i = 0; i < kRows; ++i) rows += "k" + std::to_string(i) + "\t1\r\n";
  Pair("001_002_big", Header(u"ODBC_EXEC_W", kBook, u"", kInsert), rows);
  StartPrograms();
  // The book was written before: its kept journal is there already, with a zeroed header.
  SqliteBook("INSERT INTO Orders VALUES ('before', '1'); DELETE FROM Orders WHERE code = 'before';");
  const win::HANDLE flink = Start("KivFLink", u"/Y=USB /T");
  bool inside = false;
  for (int waited = 0; waited < kBoundMs && !(inside = InsideBookTransaction()); waited += 1) win::Sleep(1);
  ASSERT_TRUE(inside);
  StopProcess(server_);
  // The chain ends with the data server's absence, not with success.
  EXPECT_EQ(Finish(flink), 9002u);
  EXPECT_EQ(SqliteBook("SELECT count(*) FROM Orders;"), "1\n");
  EXPECT_TRUE(Exists("C/Kiv/SRC/001_002_big.txt"));
  EXPECT_FALSE(Exists("C/Kiv/SRC/001_002.rst") &&
               Content("C/Kiv/SRC/001_002.rst").find(kiv::utf16le::ToBytes(u"big")) != std::string::npos);

  StartPrograms();
  EXPECT_EQ(Finish(Start("KivFLink", u"/Y=USB /T")), 0u);
  EXPECT_EQ(Content("C/Kiv/SRC/001_002.rst"), Utf16(u"[RESULT]\r\n01=0,200000,0,001_002_big.txt\r\n"));
  EXPECT_EQ(SqliteBook("SELECT count(*), count(DISTINCT code) FROM Orders;"), "200001|200001\n");
  EXPECT_FALSE(Exists("C/Kiv/SRC/001_002_big.txt"));
}

// The server processes uploads while it is stopped (the stop button, or between a stop and a
// start), and an ADDPATH that leaves the upload folder ends the trigger with no success.
TEST_F(UploadRoad, AStoppedServerStillProcessesUploadsAndARefusedAddPathIsNoSuccess) {
  WriteKivDBIni();
  Pair("001_002_a", Header(u"ODBC_EXEC_W", kBook, u"", kInsert), "stopped\t1\r\n");
  StartPrograms();
  const std::string tool = (kiv::process::ProgramFolder() / "kivmsg").string();
  ASSERT_FALSE(RunAndCapture({tool, "--root", root_.string(), "send", "--title", "NELVO_KIVDB", "273", "1006",
                              "--timeout", std::to_string(kBoundMs)},
                             {"KIV_ROOT=" + root_.string()})
                   .empty());  // WM_COMMAND: Stop
  EXPECT_EQ(Finish(Start("KivFLink", u"/Y=USB /T")), 0u);
  EXPECT_EQ(Content("C/Kiv/SRC/001_002.rst"), Utf16(u"[RESULT]\r\n01=0,1,0,001_002_a.txt\r\n"));
  EXPECT_EQ(SqliteBook("SELECT qty FROM Orders WHERE code = 'stopped';"), "1\n");
  EXPECT_EQ(Finish(Start("KivDBCmd", u"001_002 ..\\..\\data")), 9004u);
}

// Several pairs, small ones before large ones, into the book kept in SQLite, a book sent to
// PostgreSQL, a text folder and an appended file; the data server is killed at random moments of the chain,
// many times, and started again, and now and then the link program dies just after the data
// server has finished (before it takes the pairs out of SRC). However the kills fall (inside a
// transaction, between a commit and its result line, during an append's rename, after the
// result), the runs that follow store every record exactly once.
TEST_F(UploadRoad, KilledAtRandomMomentsEveryPairIsAppliedExactlyOnce) {
  PostgresServer pg;
  ASSERT_TRUE(pg.Start());
  ASSERT_FALSE(pg.Psql("kivtest", "CREATE TABLE \"Log\" (code TEXT, qty TEXT);").empty());
  SqliteBook("CREATE TABLE Log (code TEXT, qty TEXT);");
  WriteKivDBIni("SOURCE01=C:\\data\\Remote.xls\r\nTARGET01=" + U8(pg.OdbcConnect()) + "\r\n");
  const std::u16string insert = u"INSERT INTO [Log$] (code, qty) VALUES ('%s','%s')";
  const std::u16string append = u"C:\\data\\append\\log.txt";
  MakeFile("C/data/Csv/Log.csv", "code,qty\r\n");
  const auto rows = [](const std::string& prefix, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += prefix + std::to_string(i) + "\t1\r\n";
    return text;
  };
  // One batch of pairs as a terminal sends them: (name, target, records); the records of pair x
  // of batch n are coded "<n>x<i>".
  const struct {
    char name;
    const char16_t* connect;  // null: appended to log.txt
    int count;
  } pairs[] = {{'a', kBook, 1},   {'b', kBook, 60000}, {'c', kPgBook, 1},  {'d', kPgBook, 20000},
               {'e', kBook, 3},   {'f', nullptr, 1},   {'g', nullptr, 20000}, {'h', kCsv, 1},
               {'i', kCsv, 3000}};
  int batch = 0;
  int sqliteRows = 0;
  int pgRows = 0;
  int csvRows = 0;
  std::string appended;
  const auto sendBatch = [&] {
    ++batch;
    for (const auto& pair : pairs) {
      const std::string prefix = std::to_string(batch) + pair.name;
      const std::string name = std::string("001_002_") + static_cast<char>('0' + batch) + pair.name;
      if (pair.connect == nullptr) {
        Pair(name, Header(u"FILE_APPEND", append, u"", u""), rows(prefix, pair.count));
        appended += rows(prefix, pair.count);
      } else if (pair.connect == std::u16string_view(kCsv)) {
        Pair(name, Header(u"ODBC_EXEC_W", kCsv, u"", u"INSERT INTO [Log.csv] (code, qty) VALUES ('%s','%s')"),
             rows(prefix, pair.count));
        csvRows += pair.count;
      } else {
        Pair(name, Header(u"ODBC_EXEC_W", pair.connect, u"", insert), rows(prefix, pair.count));
        (pair.connect == std::u16string_view(kBook) ? sqliteRows : pgRows) += pair.count;
      }
    }
  };
  const auto sent = [&] {
    for (const auto& entry : fs::directory_iterator(root_ / "C/Kiv/SRC"))
      if (entry.path().extension() == ".txt") return true;
    return false;
  };
  // A kill comes after a random time, or as soon as a pair's records show in its target (just
  // after its commit or its rename, before its result line as often as not).
  const auto shown = [&](std::size_t pick) {
    const std::string code = std::to_string(batch) + "aecgfh"[pick] + (pick == 3 ? "19999" : "0");
    if (pick < 2) return SqliteBook("SELECT count(*) FROM Log WHERE code = '" + code + "';") == "1\n";
    if (pick == 2) return pg.Psql("kivtest", "SELECT count(*) FROM \"Log\" WHERE code = '" + code + "'") == "1\nok\n";
    if (pick == 5) return Content("C/data/Csv/Log.csv").find('"' + code + '"') != std::string::npos;
    return Content("C/data/append/log.txt").find(code + "\t") != std::string::npos;
  };
  // The link program runs KivDBCmd under its name: in some rounds a probe that kills the link
  // program once the real one has ended.
  const fs::path folder = root_ / "C/Kiv/VUVUDUZ";
  fs::rename(folder / "KivDBCmd", folder / "KivDBCmd.real");
  const auto useDbCmd = [&](bool killLink) {
    fs::remove(folder / "KivDBCmd");
    if (killLink) {
      MakeFile("C/Kiv/VUVUDUZ/KivDBCmd", "#!/bin/sh\n\"${0%/*}/KivDBCmd.real\" \"$@\"\nkill -9 $PPID\n");
      fs::permissions(folder / "KivDBCmd", fs::perms::owner_all);
    } else {
      fs::copy_file(folder / "KivDBCmd.real", folder / "KivDBCmd");
    }
  };
  std::mt19937 random(20261218);
  std::uniform_int_distribution<int> moment(0, 1200);
  std::uniform_int_distribution<std::size_t> which(0, 5);
  // A slow build (a sanitizer's) may need more rounds before a second batch is sent.
  for (int round = 0; round < 14 || (batch < 2 && round < 40); ++round) {
    if (!sent()) sendBatch();
    const bool killLink = round % 3 == 2;
    useDbCmd(killLink);
    StartPrograms();
    win::HANDLE flink = Start("KivFLink", u"/Y=USB /T");
    if (killLink) {
      // The trigger waits for a link program that is gone.
      ASSERT_EQ(win::WaitForSingleObject(link_, kBoundMs), win::WAIT_OBJECT_0);
      win::CloseHandle(link_);
      link_ = 0;
      StopProcess(flink);
      StopProcess(server_);
      continue;
    }
    if (round % 3 == 0) {
      win::Sleep(static_cast<win::DWORD>(moment(random)));
    } else {
      const std::size_t pick = which(random);
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      while (std::chrono::steady_clock::now() < until && !shown(pick)) ::usleep(100);
    }
    ::kill(static_cast<pid_t>(win::GetProcessId(server_)), SIGKILL);
    StopProcess(server_);
    Finish(flink);
  }
  // A last run without a kill finishes what is left.
  useDbCmd(false);
  StartPrograms();
  EXPECT_EQ(Finish(Start("KivFLink", u"/Y=USB /T")), 0u);
  EXPECT_FALSE(sent());
  EXPECT_GE(batch, 2);

  EXPECT_EQ(SqliteBook("SELECT count(*), count(DISTINCT code) FROM Log;"),
            std::to_string(sqliteRows) + "|" + std::to_string(sqliteRows) + "\n");
  EXPECT_EQ(pg.Psql("kivtest", "SELECT count(*), count(DISTINCT code) FROM \"Log\""),
            std::to_string(pgRows) + "|" + std::to_string(pgRows) + "\nok\n");
  std::istringstream csv(Content("C/data/Csv/Log.csv"));
  std::set<std::string> codes;
  int csvLines = -1;  // the header
  for (std::string line; std::getline(csv, line); ++csvLines) codes.insert(line.substr(0, line.find(',')));
  EXPECT_EQ(csvLines, csvRows);
  EXPECT_EQ(codes.size(), static_cast<std::size_t>(csvRows) + 1);
  const std::string target = Content("C/data/append/log.txt");
  EXPECT_TRUE(target == appended) << target.size() << " bytes, " << appended.size() << " sent";
  // No merged copy of an append is left beside the target.
  for (const auto& entry : fs::directory_iterator(root_ / "C/data/append"))
    EXPECT_EQ(entry.path().filename(), "log.txt");
  // Nor a copy of a text folder's file or a journal of its replacement.
  for (const auto& entry : fs::directory_iterator(root_ / "C/data/Csv"))
    EXPECT_TRUE(entry.path().filename() == "DATA.csv" || entry.path().filename() == "Log.csv" ||
                entry.path().filename() == "kiv$applied")
        << entry.path();
}

}  // namespace
}  // namespace kiv::db::testing
