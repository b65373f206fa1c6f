#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "machine_fixture.h"
#include "platform/codepage/format.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/process/thread.h"
#include "stacklog_library.h"

namespace stacklog_test {
namespace {

using CallTreeTest = MachineFixture;

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(CallTreeTest, NestedCallsWithFilteredUnitMatchGoldenFile) {
  StacklogLibrary log(root_ / "lib", "[NOOUTPUT]\nQuiet.cpp\n");
  log.start(u"src\\Main.cpp", 10, nullptr, u"Run", u"%s, %d", u"a", 1);
  log.start(u"Quiet.cpp", 20, nullptr, u"Hidden", u"");
  log.start(u"src\\Main.cpp", 30, reinterpret_cast<const void*>(0x1234), u"Inner", u"%d", 7);
  kiv::clock::Advance(5);
  log.end(u"src\\Main.cpp", 31, u"%s(%d)", u"TRUE", 1);
  log.end(u"Quiet.cpp", 21, u"%d", 0);
  log.print(u"src\\Main.cpp", 0, u" : extra");
  log.setEndMessage(nullptr, 0, u" <%s>", u"end");
  log.end(u"src\\Main.cpp", 40, u"%d", 0);

  std::string golden = ReadFile(std::filesystem::path(std::getenv("KIV_SOURCE_DIR")) /
                                "calltrace/StacklogW/tests/golden/nested_filtered.log");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(ReadLog(), golden);
}

TEST_F(CallTreeTest, FirstTextReplacesPreviousRunAndResetStartsAnew) {
  std::ofstream(LogPath(), std::ios::binary) << "old run";
  StacklogLibrary log(root_ / "lib", "");
  log.start(u"a.cpp", 1, nullptr, u"F", u"");
  log.end(u"a.cpp", 2, u"%d", 1);
  EXPECT_EQ(ReadLog().substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(LogText(), "[NELVO Stacklog Ver.2.01] [2026/12/16(Wed) 09:30:00]\r\n[         0:09:30:00.000] ->F( ) = 1");

  log.reset();
  log.start(u"a.cpp", 3, nullptr, u"G", u"");
  EXPECT_EQ(LogText(), "[NELVO Stacklog Ver.2.01] [2026/12/16(Wed) 09:30:00]\r\n[         0:09:30:00.000] ->G( )");
}

TEST_F(CallTreeTest, UnbalancedExitShowsLineMarkers) {
  StacklogLibrary log(root_ / "lib", "");
  log.start(u"a.cpp", 1, nullptr, u"F", u"");
  log.end(u"a.cpp", 2, u"%d", 1);
  log.end(u"a.cpp", 3, u"%d", 2);  // no entry left: the prefix empties
  log.start(u"dir\\b.cpp", 4, nullptr, u"G", u"");
  log.start(u"b.cpp", 5, nullptr, u"H", u"");
  log.end(u"b.cpp", 6, u"%d", 3);
  log.end(u"b.cpp", 7, u"%d", 4);
  EXPECT_EQ(LogText(),
            "[NELVO Stacklog Ver.2.01] [2026/12/16(Wed) 09:30:00]"
            "\r\n[         0:09:30:00.000] ->F( ) = 1"
            "\r\n[         0:09:30:00.000] x(Line=3:a.cpp)= 2"
            "\r\n[         0:09:30:00.000] x(Line=4:dir\\b.cpp)G( )"
            "\r\n[         0:09:30:00.000] ->H( ) = 3"
            "\r\n[         0:09:30:00.000] x(Line=7:b.cpp)= 4");
}

TEST_F(CallTreeTest, SettingsChooseWhatIsWrittenAndWhere) {
  struct Case {
    const char* name;
    std::string settings;
    std::string expectedTail;  // the log's text after the header, "" for no file
  };
  const Case kCases[] = {
      {"one traced unit", "[OUTPUT]\nb.cpp\n", "\r\n[         0:09:30:00.000] | ->G( ) = 2"},
      {"empty OUTPUT section", "[OUTPUT]\n[NOOUTPUT]\n",
       "\r\n[         0:09:30:00.000] ->F( )\r\n[         0:09:30:00.000] | ->G( ) = 2\r\n[         0:09:30:00.000] -= 1"},
      {"names are not trimmed", "[OUTPUT]\nb.cpp \n", ""},
      {"comments and text before sections", "b.cpp\n[NOOUTPUT]\n;a.cpp\n//a.cpp\na.cpp\n",
       "\r\n[         0:09:30:00.000] | ->G( ) = 2"},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(LogPath());
    StacklogLibrary log(root_ / ("lib" + std::to_string(n++)), c.settings);
    log.start(u"a.cpp", 1, nullptr, u"F", u"");
    log.start(u"b.cpp", 2, nullptr, u"G", u"");
    log.end(u"b.cpp", 3, u"%d", 2);
    log.end(u"a.cpp", 4, u"%d", 1);
    std::string text = LogText();
    if (c.expectedTail.empty()) {
      EXPECT_FALSE(std::filesystem::exists(LogPath()));
    } else {
      ASSERT_GE(text.size(), 52u);
      EXPECT_EQ(text.substr(52), c.expectedTail);
    }
  }
}

TEST_F(CallTreeTest, SwitchAndFileNameModesAtLoad) {
  {
    StacklogLibrary log(root_ / "lib0", "");
    EXPECT_EQ(*log.enabled, 1);  // C:\Temp exists
  }
  {
    StacklogLibrary log(root_ / "lib1", "[SETTINGS]\nLOGOUT=0\n");
    EXPECT_EQ(*log.enabled, 0);
  }
  {
    StacklogLibrary log(root_ / "lib2", "[SETTINGS]\nTHREADID_MODE=1\n");
    log.print(u"a.cpp", 0, u"x");
    std::string name = "Stacklog_calltrace_tests_" +
                       kiv::text::Utf16ToUtf8(kiv::text::Format(u"%08X", win::GetCurrentThreadId())) + ".log";
    EXPECT_TRUE(std::filesystem::exists(LogPath(name))) << name;
  }
  std::filesystem::remove_all(root_ / "C" / "Temp");
  {
    StacklogLibrary log(root_ / "lib3", "");
    EXPECT_EQ(*log.enabled, 0);
    log.start(u"a.cpp", 1, nullptr, u"F", u"");  // without C:\Temp entries write nothing
    log.end(u"a.cpp", 2, u"%d", 1);
    EXPECT_FALSE(std::filesystem::exists(root_ / "C" / "Temp"));
  }
}

// A terminal has no drives: its trace is on only where its machine maps the drive of the trace
// folder, as a test terminal whose "C:" is its device root.
TEST_F(CallTreeTest, OnATerminalTheTraceFolderLiesOnAMappedDriveOnly) {
  struct Case {
    const char* drives;
    int enabled;
  };
  const Case cases[] = {{"", 0}, {"[drives]\nC=device\n", 1}, {"[drives]\nD=device\n", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drives);
    std::filesystem::create_directories(root_ / "device" / "Temp");
    std::ofstream(root_ / "machine.ini") << "[machine]\nkind=terminal\n" << c.drives;
    kiv::machine::Use(root_);
    StacklogLibrary log(root_ / ("lib" + std::to_string(&c - cases)), "");
    EXPECT_EQ(*log.enabled, c.enabled);
    log.setFileName(u"\\Temp\\Stacklog_Setup.log");
    log.start(u"a.cpp", 1, nullptr, u"Progress", u"%d", 40);
    log.end(u"a.cpp", 2, u"%d", 0);
    const std::string text = ReadFile(root_ / "device" / "Temp" / "Stacklog_Setup.log");
    EXPECT_EQ(text.find(std::string("P\0r\0o\0g\0r\0e\0s\0s\0(\0 \0004\0000\0", 24)) != std::string::npos, c.enabled == 1);
    std::filesystem::remove_all(root_ / "device");
  }
}

TEST_F(CallTreeTest, FlushModeBCreatesAtLoadAndKeepsFileOpen) {
  StacklogLibrary log(root_ / "lib", "[SETTINGS]\nFLUSH_MODE=B\n");
  EXPECT_TRUE(std::filesystem::exists(LogPath()));
  log.start(u"a.cpp", 1, nullptr, u"F", u"");
  log.end(u"a.cpp", 2, u"%d", 1);
  log.setFlushMode(u'A');  // closes the kept-open file: everything is on disk
  EXPECT_EQ(LogText(), "[NELVO Stacklog Ver.2.01] [2026/12/16(Wed) 09:30:00]\r\n[         0:09:30:00.000] ->F( ) = 1");
}

// The folder is looked at once and then watched: its going, and its coming back in another
// spelling, are seen at the next call.
TEST_F(CallTreeTest, EntriesFollowTheTraceFolderAsItGoesAndComes) {
  StacklogLibrary log(root_ / "lib", "");
  log.start(u"a.cpp", 1, nullptr, u"First", u"");
  log.end(u"a.cpp", 2, u"%d", 0);
  ASSERT_NE(LogText().find("->First( ) = 0"), std::string::npos);
  std::filesystem::rename(root_ / "C" / "Temp", root_ / "C" / "Parked");
  log.start(u"a.cpp", 3, nullptr, u"Gone", u"");
  log.end(u"a.cpp", 4, u"%d", 0);
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
  EXPECT_EQ(ReadFile(root_ / "C" / "Parked" / "Stacklog_calltrace_tests.log").find(std::string("G\0o\0n\0e", 7)), std::string::npos);
  std::filesystem::rename(root_ / "C" / "Parked", root_ / "C" / "temp");
  log.start(u"a.cpp", 5, nullptr, u"Back", u"");
  log.end(u"a.cpp", 6, u"%d", 0);
  EXPECT_NE(ReadFile(root_ / "C" / "temp" / "Stacklog_calltrace_tests.log").find(std::string("B\0a\0c\0k", 7)), std::string::npos);
}

TEST_F(CallTreeTest, SetFileNameMovesLaterText) {
  StacklogLibrary log(root_ / "lib", "");
  log.print(u"a.cpp", 0, u"one");
  log.setFileName(u"C:\\Temp\\other.log");
  log.print(u"a.cpp", 0, u"two");
  EXPECT_EQ(LogText(), "[NELVO Stacklog Ver.2.01] [2026/12/16(Wed) 09:30:00]one");
  EXPECT_EQ(LogText("other.log"), "two");  // header state unchanged: appended with a BOM only
}

TEST_F(CallTreeTest, UnwritableLogShowsOneBoxAndLosesOnlyThatText) {
  std::string boxes = (root_ / "boxes.log").string();
  setenv("KIV_MSGBOX_LOG", boxes.c_str(), 1);
  StacklogLibrary log(root_ / "lib", "");
  log.setFileName(u"C:\\Missing\\x.log");
  log.print(u"a.cpp", 0, u"lost");  // create fails: header marked written anyway
  for (int i = 0; i < 50; ++i) log.print(u"a.cpp", 0, u"lost too");  // appends fail
  std::filesystem::create_directories(root_ / "C" / "Missing");
  log.print(u"a.cpp", 0, u"kept");  // append now works, with a byte-order mark and no header
  unsetenv("KIV_MSGBOX_LOG");

  // The first failure is shown; a box for every traced line would bury the program's own.
  std::string shown = ReadFile(boxes);
  EXPECT_NE(shown.find("_tfopen( C:\\\\Missing\\\\x.log, wt) Error"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("_tfopen( C:\\\\Missing\\\\x.log, at) Error"), std::string::npos) << shown;
  EXPECT_NE(shown.find("STACKLOG"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("STACKLOG", shown.find("STACKLOG") + 1), std::string::npos) << shown;
  EXPECT_EQ(ReadFile(root_ / "C" / "Missing" / "x.log"), std::string("\xFF\xFEk\0e\0p\0t\0", 10));
}

TEST_F(CallTreeTest, ThreadsNeverTearLines) {
  StacklogLibrary log(root_ / "lib", "");
  constexpr int kThreads = 8;
  constexpr int kCalls = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kCalls; ++i) {
        log.start(u"a.cpp", 1, nullptr, u"Outer", u"%d", t);
        log.start(u"a.cpp", 2, nullptr, u"Inner", u"%d", i);
        log.end(u"a.cpp", 3, u"%d", i);
        log.end(u"a.cpp", 4, u"%d", t);
      }
    });
  for (auto& th : threads) th.join();

  std::string text = LogText();
  const std::regex line(R"(\[ *\d+:\d\d:\d\d:\d\d\.\d{3}\] (((\| )*->(Outer|Inner)\( \d+\)( = \d+)?)|((\| )*-= \d+)))");
  std::size_t pos = text.find("\r\n");
  ASSERT_NE(pos, std::string::npos);
  int lines = 0;
  while (pos != std::string::npos) {
    std::size_t next = text.find("\r\n", pos + 2);
    std::string one = text.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
    ASSERT_TRUE(std::regex_match(one, line)) << one;
    ++lines;
    pos = next;
  }
  // Every entry has a line; exits share their entry's line when nothing came between.
  EXPECT_GE(lines, kThreads * kCalls * 2);
}

}  // namespace
}  // namespace stacklog_test
