// The data send: link checks and their messages, the data-send program and its result file, the
// automatic send from the IO box and its latch, and the "iobox" items.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

#include "kivmenu/menu_shell.h"
#include "menu_fixture.h"
#include "platform/base/lasterror.h"
#include "platform/registry/registry.h"

namespace kiv::menu::testing {
namespace {


class DataSend : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    MakeFile("device/KIV/HTOUT/001_002_a.txt", "data a");
    MakeFile("device/KIV/HTOUT/001_002_a.hdr", "header a");
    WriteProgram("send", "echo \"$KIV_COMMAND_LINE\" >> \"$(dirname \"$0\")/../WORK/sent\"\nexit \"${SEND_EXIT:-0}\"\n");
  }
  void TearDown() override {
    if (bar_ != 0) win::DestroyWindow(bar_);
    ::unsetenv("SEND_EXIT");
    MenuTest::TearDown();
  }
  void ShowBar(win::LRESULT address, win::LRESULT signal, win::LRESULT battery) {
    Bar().status = {address, signal, battery};
    if (bar_ == 0) bar_ = MakeTestWindow(kBarClass, kBarTitle);
    ASSERT_NE(bar_, 0u);
  }
  int Sends() {
    if (!std::filesystem::exists(HostPath("WORK/sent"))) return 0;
    const std::string text = Content("device/KIV/WORK/sent");
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  }
  win::HWND bar_ = 0;
};

TEST_F(DataSend, LinkChecksStopTheSendWithTheirMessage) {
  struct Case {
    const char* name;
    int linkKind;
    bool inBox;
    std::optional<std::array<win::LRESULT, 3>> bar;
    std::u16string message;
  };
  const std::vector<Case> cases{
      {"IO box, in it", 0, true, std::nullopt, u"Done"},
      {"IO box, not in it", 0, false, std::nullopt, u"Not in the box"},
      {"LAN IO box without a status bar", 2, true, std::nullopt, u"No network"},
      {"LAN IO box with an address", 2, true, std::array<win::LRESULT, 3>{1, 0, 0}, u"Done"},
      {"WLAN without a status bar", 1, false, std::nullopt, u"No network"},
      {"WLAN with a weak signal", 1, false, std::array<win::LRESULT, 3>{1, 10, 5}, u"Weak signal"},
      {"WLAN on a low battery", 1, false, std::array<win::LRESULT, 3>{1, 50, 1}, u"Battery low"},
      {"WLAN with all well", 1, false, std::array<win::LRESULT, 3>{1, 11, 2}, u"Done"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(HostPath("WORK/sent"));
    WriteSystem(c.linkKind, 0);
    InIoBox(c.inBox);
    if (c.bar) ShowBar((*c.bar)[0], (*c.bar)[1], (*c.bar)[2]);
    const Outcome out = Run({K('0')}, {win::VK_F4});
    EXPECT_EQ(out.boxes, (std::vector<std::u16string>{u"Send?", c.message})) << c.name;
    EXPECT_EQ(Sends(), c.message == u"Done" ? 1 : 0) << c.name;
    if (bar_ != 0) win::DestroyWindow(bar_);
    bar_ = 0;
  }
}

TEST_F(DataSend, ResultsOfTheSendProgram) {
  const std::u16string flinkArgs = u"ARG=\" /T \",$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001\r\n";
  struct Case {
    const char* name;
    std::u16string sendKeys;
    const char* exitCode;
    std::u16string result;  // [RESULT] lines the PC sends back; empty: no result file
    std::u16string message;
    bool deleted;            // 001_002_a.txt and its header
    bool twoFiles = false;   // 001_002_b.txt waits too
  };
  const std::vector<Case> cases{
      {"accepted: data and header deleted", u"EXE=KivFlink.exe\r\n" + flinkArgs, "0", u"01=0,5,0,001_002_a.txt\r\n",
       u"Done", true},
      {"refused: both stay", u"EXE=KivFlink.exe\r\n" + flinkArgs, "0", u"01=1,5,0,001_002_a.txt\r\n", u"Refused",
       false},
      {"a hostile line deletes nothing", u"EXE=KivFlink.exe\r\n" + flinkArgs, "0",
       u"01=0,5,0,..\\INI\\_Menu.ini\r\n", u"Refused", false},
      {"no result file: nothing known to have arrived", u"EXE=KivFlink.exe\r\n" + flinkArgs, "0", u"", u"Refused", false},
      {"an empty result: nothing known to have arrived", u"EXE=KivFlink.exe\r\n" + flinkArgs, "0", u"\r\n",
       u"Refused", false},
      {"a result that leaves a sent file out", u"EXE=KivFlink.exe\r\n" + flinkArgs, "0", u"01=0,5,0,001_002_a.txt\r\n",
       u"Refused", true, true},
      {"the link program's code is the message", u"EXE=KivFlink.exe\r\n" + flinkArgs, "3",
       u"01=0,5,0,001_002_a.txt\r\n", u"Three", false},
      {"without /T the result file is not read", u"EXE=kivflink.exe\r\nARG=x\r\n", "0", u"01=0,5,0,001_002_a.txt\r\n",
       u"Done", false},
      {"another program's failure is 10010", u"EXE=send\r\n", "3", u"", u"Send failed", false},
      {"another program that cannot start is a failed send", u"EXE=nothing.exe\r\n", "0", u"", u"Send failed", false},
  };
  for (const Case& c : cases) {
    SetUp();
    // The PC's stand-in: leaves the result file it is given (or none) and ends with SEND_EXIT.
    WriteProgram("KivFlink.exe",
                 "echo \"$KIV_COMMAND_LINE\" >> \"$(dirname \"$0\")/../WORK/sent\"\n"
                 "[ -f \"$(dirname \"$0\")/../WORK/result\" ] && cp \"$(dirname \"$0\")/../WORK/result\" "
                 "\"$(dirname \"$0\")/../HTOUT/001_002.rst\"\nexit \"${SEND_EXIT:-0}\"\n");
    MakeFile("device/FlashDisk/KIVML/HTOUT/001_002_a.txt", "data a");
    if (c.twoFiles) MakeFile("device/KIV/HTOUT/001_002_b.txt", "data b");
    MakeFile("device/FlashDisk/KIVML/HTOUT/gone.txt", "gone");
    std::filesystem::remove(HostPath("WORK/result"));
    if (!c.result.empty()) WriteUtf16("WORK/result", u"[RESULT]\r\n" + c.result);
    WriteForm(u"", c.sendKeys);
    WriteSystem(0, 0);
    InIoBox(true);
    ::setenv("SEND_EXIT", c.exitCode, 1);
    const Outcome out = Run({K('0')}, {win::VK_F4});
    EXPECT_EQ(out.boxes, (std::vector<std::u16string>{u"Send?", c.message})) << c.name;
    EXPECT_EQ(!std::filesystem::exists(HostPath("HTOUT/001_002_a.txt")), c.deleted) << c.name;
    EXPECT_EQ(!std::filesystem::exists(HostPath("HTOUT/001_002_a.hdr")), c.deleted) << c.name;
    if (!c.deleted) {
      EXPECT_EQ(Content("device/KIV/HTOUT/001_002_a.txt"), "data a") << c.name;
    } else {
      EXPECT_EQ(Content("device/KIV/WORK/sent"), " /T 001_002\n") << "the joined argument";
    }
    // The flash backup keeps what HTOUT keeps.
    EXPECT_FALSE(std::filesystem::exists(root_ / "device/FlashDisk/KIVML/HTOUT/gone.txt")) << c.name;
    EXPECT_EQ(std::filesystem::exists(root_ / "device/FlashDisk/KIVML/HTOUT/001_002_a.txt"), !c.deleted) << c.name;
    if (c.twoFiles) {
      EXPECT_EQ(Content("device/KIV/HTOUT/001_002_b.txt"), "data b") << c.name;
    }
  }
}

TEST_F(DataSend, AStaleResultFileThatCannotGoStopsTheSend) {
  MakeDir("device/KIV/HTOUT/001_002.rst");  // not removable as a file
  WriteSystem(0, 0);
  InIoBox(true);
  const Outcome out = Run({K('0')}, {win::VK_F4});
  ASSERT_EQ(out.boxes.size(), 2u);
  EXPECT_EQ(out.boxes[1].substr(0, 12), u"Cannot start");
  EXPECT_EQ(Sends(), 0);
}

TEST_F(DataSend, TheCradleSendsOnceEachTimeTheTerminalGoesIn) {
  WriteSystem(0, 1);
  InIoBox(true);
  const std::vector<Act> acts{
      W(3000),                                      // in the box from the start: the latch holds
      C([](CKivMenuDlg&) { InIoBox(false); }), W(2000),  // lifted: the latch opens
      C([](CKivMenuDlg&) { InIoBox(true); }), W(3000),   // back in: one send
      C([](CKivMenuDlg&) { InIoBox(false); }), W(2000),
      C([](CKivMenuDlg&) { InIoBox(true); }), W(3000),   // and again
  };
  const Outcome out = Run(acts);
  EXPECT_EQ(Sends(), 2);
  EXPECT_EQ(out.boxes, (std::vector<std::u16string>{u"Done", u"Done"}));
}

// The cradle-send switch holds from the menu's start, before any item has run: off, the IO box
// sends nothing by itself and the send button sends; on, the IO box sends and the button does
// nothing for the IO box kinds.
TEST_F(DataSend, TheCradleSendSwitchHoldsFromTheStart) {
  struct Case {
    const char* name;
    int cradleSend;
    bool inBoxAtStart;
    std::vector<Act> acts;
    std::vector<std::u16string> boxes;
  };
  const auto intoTheBox = [] { return C([](CKivMenuDlg&) { InIoBox(true); }); };
  const std::vector<Case> cases{
      {"off: into the IO box sends nothing", 0, false, {W(2000), intoTheBox(), W(3000)}, {}},
      {"off: the send button sends at once", 0, true, {K('0')}, {u"Send?", u"Done"}},
      {"on: into the IO box sends", 1, false, {W(2000), intoTheBox(), W(3000)}, {u"Done"}},
      {"on: the send button does nothing", 1, true, {K('0'), W(500)}, {}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(HostPath("WORK/sent"));
    WriteSystem(0, c.cradleSend);
    InIoBox(c.inBoxAtStart);
    const Outcome out = Run(c.acts, {win::VK_F4});
    EXPECT_EQ(out.boxes, c.boxes) << c.name;
    EXPECT_EQ(Sends(), c.boxes.empty() ? 0 : 1) << c.name;
  }
}

TEST_F(DataSend, NoAutomaticSendBelowAPageWithoutSendMenuOrOverWlan) {
  struct Case {
    const char* name;
    int linkKind;
    std::vector<Act> acts;
  };
  const std::vector<Case> cases{
      {"a page without SENDMENU below the main page", 0, {K('2'), K('1')}},
      {"WLAN", 1, {}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(HostPath("WORK/sent"));
    WriteSystem(c.linkKind, 1);
    InIoBox(false);
    std::vector<Act> acts = c.acts;
    acts.push_back(W(2000));
    acts.push_back(C([](CKivMenuDlg&) { InIoBox(true); }));
    acts.push_back(W(3000));
    Run(acts);
    EXPECT_EQ(Sends(), 0) << c.name;
  }
}

TEST_F(DataSend, WhileTheSendRunsKeysDoNothing) {
  // A key that waits while the send runs is not handled after it.
  WriteSystem(0, 0);
  InIoBox(true);
  const Outcome out = Run({H([](CKivMenuDlg& menu) {
    win::PostMessage(win::GetFocus(), win::WM_KEYDOWN, '2', 0);
    menu.SendAndRefresh();
  })});
  EXPECT_EQ(out.boxes, std::vector<std::u16string>{u"Done"});
  EXPECT_EQ(out.title, u"Main");
}

TEST_F(DataSend, IoBoxItems) {
  WriteProgram("tool", "echo run >> \"$(dirname \"$0\")/../WORK/ran\"\nexit \"${TOOL_EXIT:-0}\"\n");
  struct Case {
    const char* name;
    std::u16string kind;
    std::vector<win::UINT> answers;
    const char* exitCode;
    std::vector<std::u16string> boxes;
    bool restart;
  };
  const std::vector<Case> cases{
      {"ask, run, report", u"iobox", {win::VK_F4}, "0", {u"Run Get?", u"Done"}, false},
      {"no runs nothing", u"iobox", {win::VK_F1}, "0", {u"Run Get?"}, false},
      {"an extra question", u"iobox /msgno=10099", {win::VK_F4, win::VK_F1}, "0", {u"Run Get?", u"Extra question"},
       false},
      {"the exit code is the message", u"iobox", {win::VK_F4}, "3", {u"Run Get?", u"Three"}, false},
      {"a restart: notice and request", u"iobox /restart", {win::VK_F4}, "0", {u"Run Get?", u"Done\r\nRestarting"},
       true},
      {"an empty master list skips the master receive", u"iobox /mtrecv=2", {win::VK_F4}, "0",
       {u"Run Get?", u"Done"}, false},
  };
  for (const Case& c : cases) {
    SetUp();
    WriteProgram("tool", "echo run >> \"$(dirname \"$0\")/../WORK/ran\"\nexit \"${TOOL_EXIT:-0}\"\n");
    MakeFile("device/KIV/INI/_MTUsed.ini", "");
    WriteSystem(0, 0);
    InIoBox(true);
    ::setenv("TOOL_EXIT", c.exitCode, 1);
    bool restart = false;
    const MenuItem item{u"Get", c.kind, u"tool", u"", 0, 0, 0};
    const Outcome out = Run({H([&](CKivMenuDlg& menu) { menu.RunItem(item, 0); }), W(10),
                             C([&](CKivMenuDlg& menu) { restart = menu.RestartRequested(); })},
                            c.answers);
    EXPECT_EQ(out.boxes, c.boxes) << c.name;
    EXPECT_EQ(restart, c.restart) << c.name;
  }
  ::unsetenv("TOOL_EXIT");
}

TEST_F(DataSend, ASendLeavesAutoConnectOff) {
  win::HKEY key = 0;
  ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, u"ControlPanel\\Comm", 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr,
                                &key, nullptr),
            win::ERROR_SUCCESS);
  win::RegCloseKey(key);
  SetAutoConnectOn();
  WriteSystem(0, 0);
  InIoBox(true);
  Run({K('0')}, {win::VK_F4});
  win::DWORD value = 7;
  ASSERT_TRUE(ReadAutoConnect(&value));
  EXPECT_EQ(value, 0u);
}

}  // namespace
}  // namespace kiv::menu::testing
