// The message boxes: INI-built modal windows whose labels are written on their background,
// answered with F4, F1 or Enter; and the progress window, which lets only timers run.
#include <gtest/gtest.h>

#include "kivapp/screens/kiv_msg_box.h"
#include "kivapp/screens/kiv_msg_dlg.h"
#include "platform/clock/clock.h"
#include "platform/controls/button.h"
#include "platform/windows/timers.h"
#include "screen_test_support.h"
#include "termsys/device.h"

namespace kiv::app::testing {
namespace {

constexpr char16_t kLayout[] =
    u"[FONT]\r\n01=Tahoma,90,\r\n"
    u"[COLOR]\r\n01=255,255,255\r\n02=000,000,128\r\n"
    u"[DIALOG]\r\nBACKCOLOR=1\r\nRECT=10,80,220,140\r\n"
    u"[STATIC]\r\n01=1020,10,0,200,14,01,02,00,L,Caption\r\n"
    u"[LABEL]\r\n01=1025,10,10,200,80,01,02,00,C,\r\n"
    u"[IMGBTN]\r\n01=1,20,100,80,24,00,00,00,C,Yes\r\n02=2,120,100,80,24,00,00,00,C,No\r\n"
    u"[FOCUS]\r\n01=1\r\n02=2\r\nSTART=2\r\n";

constexpr char16_t kText[] = u"Delete the 3 records of today and send nothing?";

class MsgBoxes : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    kiv::clock::UseVirtual(true);
  }
  void TearDown() override {
    kiv::clock::UseReal();
    ScreenTest::TearDown();
  }

  // Runs box() while the steps act on it, one whenever it waits, once the box has sounded its
  // alert (a timer after it opened); renders the screen before the first step.
  int Run(const std::function<int()>& box, std::vector<std::function<void()>> steps) {
    std::size_t next = 0;
    kiv::messages::SetIdleHook([&] {
      if (next >= steps.size() || !Alerted()) return false;
      if (next == 0) shown_ = Render();
      steps[next++]();
      return true;
    });
    kiv::termsys::ClearJournal();
    const int answer = box();
    kiv::messages::SetIdleHook({});
    return answer;
  }
  static bool Alerted() {
    const auto journal = kiv::termsys::Journal();
    return std::find(journal.begin(), journal.end(), kiv::termsys::JournalEntry{"SysPlayVibrator", {4, 1, 100, 0}}) !=
           journal.end();
  }
  static std::function<void()> Key(win::UINT key) {
    return [key] { kiv::keys::PressKey(key); };
  }
  std::vector<std::string> shown_;
};

TEST_F(MsgBoxes, EveryBoxWritesItsTextWrappedAndCentredAndTakesItsAnswer) {
  struct Case {
    const char* layout;
    std::function<int()> box;
    std::vector<std::function<void()>> steps;
    int answer;
  };
  const std::vector<Case> cases{
      {"_QstBox.ini", [] { return KivQuestionBox(nullptr, kText); }, {Key(win::VK_F4)}, 1},
      {"_ErrBox.ini", [] { return KivErrBox(nullptr, kText); }, {Key(win::VK_F1)}, 2},
      {"_WarBox.ini", [] { return KivWarBox(nullptr, kText); }, {Key(win::VK_RETURN)}, 2},  // the focused No
      {"_InfoBox.ini", [] { return KivInfoBox(nullptr, kText); }, {Key(win::VK_LEFT), Key(win::VK_RETURN)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    WriteIni(c.layout, kLayout);
    EXPECT_EQ(Run(c.box, c.steps), c.answer);
    // The label's text on the background first: 24 pixels of text in an 80-pixel label, 28
    // above; each line centred in the 200 pixels. Then the caption, a text of its own.
    EXPECT_EQ(LinesWith(shown_, "h=12"),
              (std::vector<std::string>{"text 21,118,219,130 \"Delete the 3 records of today and\" h=12 w=400 #000080",
                                        "text 81,130,159,142 \"send nothing?\" h=12 w=400 #000080",
                                        "text 20,80,62,92 \"Caption\" h=12 w=400 #000080"}));
    const auto journal = kiv::termsys::Journal();
    EXPECT_NE(std::find(journal.begin(), journal.end(), kiv::termsys::JournalEntry{"SysPlayBuzzer", {2, 0, 0}}),
              journal.end());
  }
}

TEST_F(MsgBoxes, CaptionAndNumberedTexts) {
  WriteIni("_InfoBox.ini", kLayout);
  WriteIni("_Msg.ini", u"[MESSAGE]\r\n11009=Saved\\r\\nnext\r\n");
  std::u16string caption;
  std::u16string text;
  auto read = [&] {
    const win::HWND box = kiv::keys::InputTarget();
    const win::HWND dialog = win::GetParent(box) != 0 ? win::GetParent(box) : box;
    char16_t buffer[64] = {};
    win::GetWindowText(win::GetDlgItem(dialog, 1020), buffer, 64);
    caption = buffer;
    win::GetWindowText(win::GetDlgItem(dialog, 1025), buffer, 64);
    text = buffer;
    kiv::keys::PressKey(win::VK_F4);
  };
  EXPECT_EQ(Run([] { return KivInfoBox(nullptr, 11009, u"Orders"); }, {read}), 1);
  EXPECT_EQ(caption, u"Orders");
  EXPECT_EQ(text, u"Saved\r\nnext");
  EXPECT_EQ(Run([] { return KivInfoBox(nullptr, u"x"); }, {read}), 1);
  EXPECT_EQ(caption, u"Caption") << "no caption given: the layout's";
}

TEST_F(MsgBoxes, WithoutItsLayoutAQuestionIsAPlainBoxThatSaysNoByDefault) {
  EXPECT_EQ(KivQuestionBox(nullptr, u"Commit?"), 2);
  EXPECT_EQ(KivInfoBox(nullptr, u"Done"), 1);
  const std::string log = BoxLog();
  EXPECT_NE(log.find("caption=\"KivMsgBox\" text=\"Commit?\" buttons=YES,NO default=NO answer=NO"), std::string::npos)
      << log;
  EXPECT_NE(log.find("caption=\"KivMsgBox\" text=\"Done\" buttons=OK default=OK answer=OK"), std::string::npos);
}

TEST_F(MsgBoxes, ProgressWindowUpdateRunsTimersAndLeavesKeysWaiting) {
  WriteIni("_SendMsg.ini", u"[DIALOG]\r\nRECT=0,100,240,60\r\n[LABEL]\r\n01=1025,0,0,240,60,0,0,0,C,Sending\r\n");
  CKivMsg progress(100, nullptr);
  ASSERT_EQ(progress.Start(0, 100), 1);
  EXPECT_EQ(progress.GetWindowText(), u"NELVO_KIVSENDMSG");
  EXPECT_FALSE(progress.GetDlgItem(1025)->IsWindowVisible()) << "labels are written, not shown";
  EXPECT_EQ(LinesWith(Render(), "Sending"), std::vector<std::string>{"text 99,124,141,136 \"Sending\" h=12 w=400 #000000"});
  static int ticks = 0;
  ticks = 0;
  const win::UINT timer = win::SetTimer(0, 0, 10, [](win::HWND, win::UINT, win::UINT, win::DWORD) { ++ticks; });
  win::PostMessage(progress.m_hWnd, win::WM_KEYDOWN, win::VK_F1, 0);
  kiv::clock::Advance(15);
  progress.Update();
  win::KillTimer(0, timer);
  EXPECT_EQ(ticks, 1);
  win::MSG msg;
  EXPECT_TRUE(win::PeekMessage(&msg, 0, win::WM_KEYDOWN, win::WM_KEYDOWN, win::PM_NOREMOVE)) << "the key waits";
  win::PeekMessage(&msg, 0, win::WM_KEYDOWN, win::WM_KEYDOWN, win::PM_REMOVE);
  progress.End();
  EXPECT_FALSE(win::IsWindow(msg.hwnd));
}

}  // namespace
}  // namespace kiv::app::testing
