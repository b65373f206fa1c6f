// User-function outputs against the test plug-ins built in the tree (tests/support), copied into
// the terminal's program folder as a plug-in is installed there.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "case_names.h"
#include "fake_screen.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_output.h"
#include "kivapp/userfunc_bridge.h"
#include "platform/process/module.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "output_support.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

// The controls the test plug-in offers beside the two exports.
struct PlugControls {
  // GetProcAddress gives untyped addresses, so no compiler checks these signatures against the
  // UserPlug_ functions; a change on one side must be made on the other.
  void (*reset)();
  void (*setResult)(const char16_t*, int);
  void (*setText)(const char16_t*, const char16_t*);
  void (*throwOn)(const char16_t*);
  // Points into the plug-in's own string, which the next event may move, so the tests copy it at
  // once.
  const char16_t* (*journal)();
};

class UserFuncTest : public testing::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    // The base SetUp has just emptied the device tree and made BIN again. The copy needs that, as
    // copy_file reports an error when the target already exists.
    for (const char* plugin : {"UserPlug.dll", "UserPlugNoMsg.dll", "UserPlugNoEvent.dll"}) {
      std::filesystem::copy_file(kiv::process::ProgramFolder() / plugin, HostPath("BIN") / plugin);
    }
    // These are the runtime's own texts: 7 is a result that a test makes the plug-in return, and
    // the 11000 numbers are codes of the runtime itself.
    WriteUtf16("INI/_Msg.ini", u"[MESSAGE]\r\n7=printer busy\r\n11075=a value holds a TAB\r\n"
                               u"11180=plug-in failed\r\n11181=no such plug-in\r\n11182=not a plug-in\r\n");
    screen_.Set(2001, u"B2");
    screen_.Set(2002, u"Gear");
  }

  void TearDown() override {
    // The outputs go first, while the test's own reference still keeps the module loaded, so
    // nothing they do on the way out can meet unloaded code.
    outputs_.reset();
    if (module_ != 0) win::FreeLibrary(module_);
    TerminalTest::TearDown();
  }

  // Loads a plug-in as the test's own reference (the output's binding then shares it) and gives
  // its controls.
  PlugControls Controls(const char16_t* name) {
    // Loading a module twice gives the same instance, so results and texts set here act on the
    // plug-in that the output calls. Call this once a test: module_ holds a single handle for
    // TearDown to free.
    module_ = win::LoadLibrary((u"\\KIV\\BIN\\" + std::u16string(name)).c_str());
    EXPECT_NE(module_, 0u);
    const auto find = [&](const char* function) { return win::GetProcAddress(module_, function); };
    PlugControls controls{reinterpret_cast<void (*)()>(find("UserPlug_Reset")),
                          reinterpret_cast<void (*)(const char16_t*, int)>(find("UserPlug_SetResult")),
                          reinterpret_cast<void (*)(const char16_t*, const char16_t*)>(find("UserPlug_SetText")),
                          reinterpret_cast<void (*)(const char16_t*)>(find("UserPlug_ThrowOn")),
                          reinterpret_cast<const char16_t* (*)()>(find("UserPlug_Journal"))};
    // Clears the journal, results and texts, so that nothing from an earlier use of the module is
    // counted.
    controls.reset();
    return controls;
  }

  // Each call replaces outputs_, so a reference from an earlier call is no longer valid.
  CKivOutputMan& Read(const std::u16string& fileName, const std::u16string& realtime = u"0") {
    // The plug-in sees these values as event arguments: FIELDDEF in SetFieldDef, ARG2 in Open and
    // Close, ARG3 in SetField. DATA names two controls, whose values arrive in Output joined by a
    // TAB, as in B2, TAB, Gear.
    WriteUtf16("INI/app.ini", u"[OUTPUT]\r\n01=OUTPUT_01\r\n\r\n[OUTPUT_01]\r\nREALTIME=" + realtime +
                                  u"\r\nMODE=USERFUNC\r\nFILENAME=" + fileName +
                                  u"\r\nFIELDDEF=Orders\r\nSETFIELD=CODE,NAME\r\nWHERE=\r\nDSTFILE=\r\nIP=127.0.0.1\r\nPORT=1\r\n"
                                  u"CMD=USERFUNC\r\nARG1=" + fileName + u"\r\nARG2=printer1\r\nARG3=CODE,NAME\r\nARG4=\r\n"
                                  u"DATA=$2001,$2002\r\n");
    outputs_ = testing::ReadOutputs(u"\\KIV\\INI\\app.ini", &screen_);
    return *outputs_;
  }

  // Declared before outputs_, which is given its address, so that the screen is destroyed after
  // the outputs.
  testing::FakeScreen screen_;
  std::unique_ptr<CKivOutputMan> outputs_;
  win::HMODULE module_ = 0;
};

TEST_F(UserFuncTest, EventsComeInOrderAndTheModuleStaysForTheNextOpening) {
  const PlugControls plug = Controls(u"UserPlug.dll");
  CKivOutputMan& outputs = Read(u"UserPlug.dll");
  std::u16string message;
  // The calls report success differently: Open and Close return 0, or else a code, while Output
  // returns 1 for success and 0 for failure.
  EXPECT_EQ(outputs.Open(message), 0u);
  EXPECT_EQ(outputs.Output(message), 1);
  EXPECT_EQ(outputs.Close(), 0u);
  // Around the record browser: opened again, the same module, not loaded anew.
  EXPECT_EQ(outputs.Open(message), 0u);
  EXPECT_EQ(outputs.Output(message), 1);
  // The journal runs on over both openings: five events up to the Close, then four more, because
  // the second opening is not closed before the check.
  EXPECT_EQ(std::u16string(plug.journal()),
            u"SetFieldDef|Orders\nOpen|printer1\nSetField|CODE,NAME\nOutput|B2\tGear\nClose|printer1\n"
            u"SetFieldDef|Orders\nOpen|printer1\nSetField|CODE,NAME\nOutput|B2\tGear\n");
  EXPECT_TRUE(screen_.Progress().empty());  // the plug-in gives no texts
  EXPECT_TRUE(std::filesystem::exists(HostPath("HTOUT")));
  EXPECT_FALSE(std::filesystem::exists(HostPath("HTOUT/UserPlug.dll")));  // no file output
}

// The generator marks the output real-time when the design's output mode is; no data server runs
// a user function, so the entries still go to the plug-in (the address is never asked).
TEST_F(UserFuncTest, AnOutputMarkedRealTimeStillGoesToItsPlugin) {
  const PlugControls plug = Controls(u"UserPlug.dll");
  CKivOutputMan& outputs = Read(u"UserPlug.dll", u"1");
  std::u16string message;
  EXPECT_EQ(outputs.Open(message), 0u);
  EXPECT_EQ(outputs.Output(message), 1) << kiv::text::Utf16ToUtf8(message);
  EXPECT_EQ(outputs.Close(), 0u);
  EXPECT_EQ(std::u16string(plug.journal()),
            u"SetFieldDef|Orders\nOpen|printer1\nSetField|CODE,NAME\nOutput|B2\tGear\nClose|printer1\n");
}

TEST_F(UserFuncTest, FailureCodesWithThePluginsTextsOrTheRuntimes) {
  const PlugControls plug = Controls(u"UserPlug.dll");
  plug.setResult(u"Open", 5);
  // The plug-in's text is looked up under the result code written as a key. The backslashes are
  // doubled, so it holds the characters \r\n, which the runtime turns into a real line break.
  plug.setText(u"5", u"Printer\\r\\noffline");
  CKivOutputMan& outputs = Read(u"UserPlug.dll");
  std::u16string message;
  EXPECT_EQ(outputs.Open(message), 5u);
  EXPECT_EQ(message, u"Printer\r\noffline");

  // A failed opening must not block a later one: the same outputs open as soon as the plug-in
  // returns 0.
  plug.setResult(u"Open", 0);
  plug.setResult(u"Output", 7);
  EXPECT_EQ(outputs.Open(message), 0u);
  EXPECT_EQ(outputs.Output(message), 0);
  EXPECT_EQ(message, u"printer busy");  // no text of the plug-in's own for 7

  plug.setResult(u"Output", 0);
  // The plug-in throws in the middle of the event. The runtime has to catch it, note it on stderr
  // and report its own text for 11180.
  plug.throwOn(u"Output");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(outputs.Output(message), 0);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("exception"), std::string::npos);
  EXPECT_EQ(message, u"plug-in failed");

  // A TAB separates the values, so one inside a value would split it in two. The plug-in is still
  // set to throw on Output, yet the message is the one about the TAB, which shows that the check
  // comes before the plug-in is called.
  screen_.Set(2002, u"Ge\tar");
  EXPECT_EQ(outputs.Output(message), 0);
  EXPECT_EQ(message, u"a value holds a TAB");
}

TEST_F(UserFuncTest, AProgressWindowWhileAnEventWithATextRuns) {
  const PlugControls plug = Controls(u"UserPlug.dll");
  // Title gives the heading, and a text under an event's name gives the body. Open has no text
  // here, so only Output shows a window, noted as its opening and its end.
  plug.setText(u"Title", u"Printing");
  plug.setText(u"Output", u"Sending\\r\\nplease wait");
  CKivOutputMan& outputs = Read(u"UserPlug.dll");
  std::u16string message;
  ASSERT_EQ(outputs.Open(message), 0u);
  ASSERT_EQ(outputs.Output(message), 1);
  EXPECT_EQ(screen_.Progress(), (std::vector<std::u16string>{u"Printing|Sending\r\nplease wait", u"end"}));

  KivUserFuncBridge bridge;
  ASSERT_EQ(bridge.Bind(u"UserPlug.dll"), 0);
  // The name is built from the program folder and the module's name without its extension; the ..
  // part stays in the path as it is.
  EXPECT_EQ(bridge.SettingsFile(), u"\\KIV\\BIN\\..\\INI\\_UserPlug.ini");
}

TEST_F(UserFuncTest, ModulesThatCannotServe) {
  struct Case {
    std::u16string fileName;
    std::uint32_t code;
    std::u16string message;
  };
  // Code 11181 stands for a module that is not found or is named with a path, even where that path
  // leads to an existing plug-in. Code 11182 stands for one that is there but has no Kiv_Event.
  const std::vector<Case> cases{
      {u"Missing.dll", 11181, u"no such plug-in"},
      {u"UserPlugNoEvent.dll", 11182, u"not a plug-in"},
      {u"..\\BIN\\UserPlug.dll", 11181, u"no such plug-in"},  // a path, not a name
      {u"\\KIV\\BIN\\UserPlug.dll", 11181, u"no such plug-in"},
      {kiv::text::Utf8ToUtf16((kiv::process::ProgramFolder() / "UserPlug.dll").string()), 11181, u"no such plug-in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::CaseText(c.fileName));
    CKivOutputMan& outputs = Read(c.fileName);
    std::u16string message;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(outputs.Open(message), c.code);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(message, c.message);
    EXPECT_FALSE(outputs.Outputs()[0]->HasBinding());
    // Emptied so that the check after Output cannot pass on the text that Open left behind.
    message.clear();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(outputs.Output(message), 0) << "an entry the plug-in never gets is refused";
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(message, c.message);
  }
}

TEST_F(UserFuncTest, APluginWithoutTextsRunsWithoutProgressWindow) {
  const PlugControls plug = Controls(u"UserPlugNoMsg.dll");
  // Without Kiv_GetMsg the plug-in can offer no text for 7, so the message comes from _Msg.ini.
  plug.setResult(u"Output", 7);
  CKivOutputMan& outputs = Read(u"UserPlugNoMsg.dll");
  std::u16string message;
  ASSERT_EQ(outputs.Open(message), 0u);
  EXPECT_EQ(outputs.Output(message), 0);
  EXPECT_EQ(message, u"printer busy");
  EXPECT_TRUE(screen_.Progress().empty());
}

TEST_F(UserFuncTest, AProgramIsStartedAtTheFirstOpeningOnly) {
  const std::filesystem::path marker = HostPath("BIN/started");
  const std::filesystem::path program =
      MakeFile("device/KIV/BIN/Starter", "#!/bin/sh\necho started >> '" + marker.string() + "'\n");
  // A newly written file is not executable, and the script has to be in order to start.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // The script on the host is called Starter, without an extension, so the .EXE in the INI must
  // not keep it from being found.
  CKivOutputMan& outputs = Read(u"Starter.EXE");
  std::u16string message;
  EXPECT_EQ(outputs.Open(message), 0u);
  EXPECT_EQ(outputs.Open(message), 0u);
  // A started program gets no events, yet the entry counts as accepted.
  EXPECT_EQ(outputs.Output(message), 1);
  // The shell creates the file before it writes the line: wait for the whole line.
  for (int waited = 0; waited < 20000 && Content("device/KIV/BIN/started").find('\n') == std::string::npos;
       waited += 10) {
    // Sleeps of 10 milliseconds up to 20000 in all give the script about 20 seconds, since the
    // opening does not wait for it to finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The script appends, so a second start would add a second line instead of hiding behind the
  // first.
  EXPECT_EQ(Content("device/KIV/BIN/started"), "started\n");
}

}  // namespace
}  // namespace kiv::app
