#include <gtest/gtest.h>

#include <string>

#include "fake_screen.h"
#include "kivapp/exec_expression.h"
#include "kivapp/kiv_exec.h"
#include "kivapp/kiv_ini.h"
#include "platform/clock/clock.h"
#include "platform/windows/messages.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "platform/windows/windows.h"
#include "terminal_fixture.h"
#include "termsys/device.h"

namespace kiv::app {
namespace {

using kiv::termsys::JournalEntry;

// Octal escapes of the bytes, for the shell's printf.
std::string PrintfEscaped(const std::string& bytes) {
  std::string text;
  for (const unsigned char byte : bytes) {
    text += {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
             static_cast<char>('0' + (byte & 7))};
  }
  return text;
}

class ExecTest : public testing::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    kiv::clock::UseVirtual(false);
    ASSERT_TRUE(kiv::clock::SetLocalStart("2024-03-01T10:00:00"));
    screen_.Set(2010, u"4711");
    screen_.Set(2011, u"3");
    // A terminal program in the program folder: it notes its command line and, asked to, hands
    // two fields back in the update file as a program started by an exec definition does.
    MakeDir("device/KIV/WORK");
    const std::string update = PrintfEscaped("\xFF\xFE" + kiv::utf16le::ToBytes(u"Widget\t12\r\nsecond\tline\r\n"));
    const std::filesystem::path tool = MakeFile(
        "device/KIV/BIN/tool", "#!/bin/sh\nprintf '%s\\n' \"$KIV_COMMAND_LINE\" > '" + HostPath("WORK/args.txt").string() +
                                   "'\nif [ \"$KIV_COMMAND_LINE\" = update ]; then printf '" + update + "' > '" +
                                   HostPath("WORK/_UpdateData.txt").string() + "'; fi\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  }

  // The command line the tool was started with, and a line end; empty when it did not run.
  std::string ToolArguments() { return Content("device/KIV/WORK/args.txt"); }

  ExpressionValue Evaluate(std::u16string_view expression) { return EvaluateExpression(expression, names_, &screen_); }

  void ReadDefinitions(std::u16string_view sections) {
    WriteUtf16("INI/app.ini", u"[exec]\r\n01=2010.exec.enter\r\n02=2011.exec.enter\r\n03=menu\r\n\r\n" +
                                  std::u16string(sections));
    CKivIni ini;
    ASSERT_EQ(ini.Open(u"\\KIV\\INI\\app.ini"), 1);
    execs_.ReadSpec(ini, u"exec");
  }

  FieldNameMap names_{{u"CODE", 2010}, {u"QTY", 2011}, {u"NAME", 2012}};
  testing::FakeScreen screen_;
  CKivExecMan execs_;
};

TEST_F(ExecTest, ExpressionTerms) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases{
      {u"\"/c \" & $DATE & \" \" & CODE", u"/c 20240301 4711"},
      {u"\"a&b\"", u"a&b"},
      {u"\"say \"\"hi\"\"\"", u"say \"hi\""},
      {u"ZeroPad(CODE,8)", u"00004711"},
      {u"zeropad(CODE,8)", u"00004711"},
      {u"Left(CODE,2)", u"47"},
      {u"Right(CODE,2)", u"11"},
      {u"Mid(CODE,1,2)", u"71"},
      {u"Len(CODE)", u"4"},
      {u"Len(Left(CODE,3))", u"0"},  // nested calls are not part of the language
      {u"NAME & \"x\"", u"x"},       // a field without a value
      {u"NOSUCH & \"x\"", u"x"},     // an unknown name
      {u"Left(\"abc\",5) & Mid(CODE,9,2) & Left(CODE,-1)", u"abc"},
      {u"Left(CODE, QTY)", u"471"},  // an argument may be an expression
      {u"$2010", u"4711"},
      {u"  \"a\"  \r\n\"b\"&\"c\"  ", u"abc"},
      {u"", u""},
  };
  for (const auto& [expression, expected] : cases) {
    EXPECT_EQ(Evaluate(expression).text, expected) << kiv::text::Utf16ToUtf8(expression);
  }
}

TEST_F(ExecTest, ExpressionsTellWhetherFieldValuesWentIn) {
  EXPECT_FALSE(Evaluate(u"\"\\KIV\\BIN\\scan.exe\"").usesFieldValues);
  EXPECT_FALSE(Evaluate(u"$SYSINI_APP_PATH_x & $DATE").usesFieldValues);
  EXPECT_FALSE(Evaluate(u"NOSUCH").usesFieldValues);
  EXPECT_TRUE(Evaluate(u"CODE").usesFieldValues);
  EXPECT_TRUE(Evaluate(u"\"\\KIV\\\" & $2010").usesFieldValues);
  EXPECT_TRUE(Evaluate(u"Left(CODE,2)").usesFieldValues);
}

TEST_F(ExecTest, DefinitionsAreFoundByControlAndName) {
  ReadDefinitions(u"[2010.exec.enter]\r\n_name=\"CODE\"\r\napp=\"\"tool\"\"\r\narg=CODE\r\n\r\n"
                  u"[menu]\r\napp=x\r\nbezel=0\r\ndisp=0\r\n");
  ASSERT_NE(execs_.LookupExec(u"exec.enter", 2010), nullptr);
  EXPECT_EQ(execs_.LookupExec(u"exec.enter", 2010)->Program(), u"\"tool\"");
  ASSERT_NE(execs_.LookupExec(u"exec.enter", 2011), nullptr);  // listed, though its section is missing
  EXPECT_EQ(execs_.LookupExec(u"exec.enter", 2011)->Program(), u"");
  EXPECT_EQ(execs_.LookupExec(u"exec.enter", 12), nullptr);
  ASSERT_NE(execs_.LookupExec(u"menu", 0), nullptr);
  EXPECT_EQ(execs_.LookupExec(u"menu", 0)->KeepStatusBar(), 0);
  EXPECT_EQ(execs_.LookupExec(u"menu", 0)->ReleaseKeys(), 0);
  EXPECT_EQ(execs_.LookupExec(u"exec.enter", 2010)->ReleaseKeys(), 1);
}

TEST_F(ExecTest, RunReleasesAndRestoresTheKeys) {
  ReadDefinitions(u"[2010.exec.enter]\r\napp=\"\"tool.exe\"\"\r\narg=CODE & \" -c x\"\r\n");
  CKivExec* exec = execs_.LookupExec(u"exec.enter", 2010);
  ASSERT_NE(exec, nullptr);
  EXPECT_EQ(exec->Exec(names_, &screen_), 1);
  EXPECT_EQ(ToolArguments(), "4711 -c x\n");

  std::vector<JournalEntry> expected{{"SysSetUserDefineKeyState", {0}},
                                     {"SysSetFnKeyOperation", {0}},
                                     {"SysSetEnableKeyMode", {31}},
                                     {"SysSetInputMode", {0}}};
  for (std::uint32_t key = 20; key <= 23; ++key) {
    const std::uint32_t virtualKey = 0x70 + key - 20;
    expected.push_back({"SysSetNormalUserDefineKey", {key, virtualKey}});
    for (std::uint32_t mode = 2; mode <= 4; ++mode) expected.push_back({"SysSetUserDefineKey", {mode, key, virtualKey}});
  }
  expected.insert(expected.end(), {{"SysSetUserDefineKeyState", {1}},
                                   {"SysSetEmulateMouseState", {0}},
                                   {"SysSetFnKeyOperation", {0x1C7F}},
                                   {"SysSetInputMode", {1}}});
  EXPECT_EQ(kiv::termsys::Journal(), expected);
}

TEST_F(ExecTest, StatusBarHiddenOnlyWhileTheProgramRuns) {
  std::vector<win::WPARAM> shown;
  kiv::windows::WindowOptions options;
  options.className = u"NELVO_CLASS_BEZELBAR";
  options.style = win::WS_VISIBLE;
  options.proc = [&](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_SHOWWINDOW) shown.push_back(wParam);
    return win::DefWindowProc(hwnd, message, wParam, lParam);
  };
  const win::HWND bar = kiv::windows::Create(options);
  ReadDefinitions(u"[2010.exec.enter]\r\napp=\"\"tool\"\"\r\nbezel=0\r\ndisp=0\r\n\r\n"
                  u"[2011.exec.enter]\r\napp=\"\"tool\"\"\r\ndisp=0\r\n");
  EXPECT_EQ(execs_.LookupExec(u"exec.enter", 2011)->Exec(names_, &screen_), 1);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(execs_.LookupExec(u"exec.enter", 2010)->Exec(names_, &screen_), 1);
  EXPECT_EQ(shown, (std::vector<win::WPARAM>{0, 1}));
  EXPECT_TRUE(win::IsWindowVisible(bar));
  EXPECT_TRUE(kiv::termsys::Journal().empty());  // disp=0: the keys stay with the runtime
  win::DestroyWindow(bar);
}

TEST_F(ExecTest, ProgramChosenByFieldValuesIsNeverStarted) {
  ReadDefinitions(u"[2010.exec.enter]\r\napp=\"\\KIV\\BIN\\\" & CODE\r\narg=CODE\r\n\r\n"
                  u"[2011.exec.enter]\r\napp=$2011\r\ndisp=0\r\n");
  EXPECT_EQ(execs_.LookupExec(u"exec.enter", 2010)->Exec(names_, &screen_), 0);
  EXPECT_EQ(execs_.LookupExec(u"exec.enter", 2011)->Exec(names_, &screen_), 0);
  EXPECT_TRUE(kiv::termsys::Journal().empty());  // not even the keys were touched
}

TEST_F(ExecTest, UpdateFileFillsTheNamedFields) {
  ReadDefinitions(u"[2010.exec.enter]\r\napp=\"\"tool\"\"\r\narg=\"\"update\"\"\r\ndisp=0\r\n"
                  u"set=QTY=1,NAME=0,NOSUCH=0,CODE=7\r\n");
  CKivExec* exec = execs_.LookupExec(u"exec.enter", 2010);
  ASSERT_NE(exec, nullptr);
  WriteUtf16("WORK/_UpdateData.txt", u"left over");
  exec->InitExec(names_, &screen_);
  EXPECT_FALSE(std::filesystem::exists(HostPath("WORK/_UpdateData.txt")));
  EXPECT_EQ(exec->Exec(names_, &screen_), 1);  // the tool writes the update file
  exec->ExitExec(names_, &screen_);
  EXPECT_EQ(screen_.Get(2011), u"12");
  EXPECT_EQ(screen_.Get(2012), u"Widget");
  EXPECT_EQ(screen_.Get(2010), u"4711");  // field 7 does not exist: CODE keeps its value
}

TEST_F(ExecTest, ProgramsAreThoseOfTheTerminal) {
  struct Case {
    std::u16string app;
    int result;
    bool started;
  };
  const std::vector<Case> cases{
      {u"\"tool\"", 1, true},                    // a bare name, from the program folder
      {u"\"\\KIV\\BIN\\tool\"", 1, true},       // a path of the terminal
      {u"\"nosuch.exe\"", 0, false},             // not there: not started, reported (box 11079)
      {u"\"" + kiv::text::Utf8ToUtf16(HostPath("BIN/tool").string()) + u"\"", 0, false},  // a host path
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kiv::text::Utf16ToUtf8(c.app));
    std::filesystem::remove(HostPath("WORK/args.txt"));
    ReadDefinitions(u"[2010.exec.enter]\r\napp=\"" + c.app + u"\"\r\narg=\"\"run\"\"\r\ndisp=0\r\n");
    EXPECT_EQ(execs_.LookupExec(u"exec.enter", 2010)->Exec(names_, &screen_), c.result);
    EXPECT_EQ(ToolArguments(), c.started ? "run\n" : "");
  }
}

TEST_F(ExecTest, MissingUpdateFileChangesNothing) {
  ReadDefinitions(u"[2010.exec.enter]\r\napp=x\r\nset=QTY=0\r\n");
  CKivExec* exec = execs_.LookupExec(u"exec.enter", 2010);
  exec->InitExec(names_, &screen_);
  exec->ExitExec(names_, &screen_);
  EXPECT_EQ(screen_.Get(2011), u"3");
}

}  // namespace
}  // namespace kiv::app
