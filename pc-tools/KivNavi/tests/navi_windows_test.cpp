// The navigator and its message windows run on this thread on the virtual clock: the tray icon
// while link events come and go, the right-button menu, the end that closes the configured
// windows, the message window's show and the deletion of its file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include "../../../platform/tests/bmp_writer.h"
#include "../../../platform/tests/golden_picture.h"
#include "../../../platform/tests/temp_machine.h"
#include "platform/drawing/canvas.h"
#include "platform/paint/paint.h"
#include "../../KivLink/tests/link_watcher.h"
#include "kivnavi/kivnavi_dlg.h"
#include "platform/clock/clock.h"
#include "platform/text/text.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/timers.h"
#include "platform/windows/tray.h"
#include "platform/windows/windows.h"

namespace kiv::navi {
namespace {

namespace fs = std::filesystem;
constexpr char16_t kFolder[] = u"C:\\Kiv\\VUVUDUZ";

// Gives each test a temporary machine, virtual time and logs of the tray and the message boxes. A
// test first sets up its menu picks and a helper timer, and then runs the navigator, which blocks.
// The helper's callback plays the user from inside the navigator's message loop, and the logs are
// checked after the navigator has returned.
class NaviWindows : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
    MakeDir("C/Kiv/VUVUDUZ");
    ::setenv("KIV_ROOT", root_.c_str(), 1);
    ::setenv("KIV_TRAY_LOG", (root_ / "tray.log").c_str(), 1);
    ::setenv("KIV_MSGBOX_LOG", (root_ / "boxes.log").c_str(), 1);
    kiv::clock::UseVirtual(true);
    // Kept for TearDown, since some tests switch the screen kind for their pictures.
    screenKind_ = kiv::canvas::GetScreenKind();
  }
  void TearDown() override {
    kiv::canvas::SetScreenKind(screenKind_);
    // The helper goes before the queue is emptied, so that its timer adds no new messages. What is
    // left in the queue would otherwise reach the next test on this thread.
    if (helper_ != 0) win::DestroyWindow(helper_);
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
    }
    kiv::clock::UseReal();
    // A picker may hold references to locals of the test, so it must not remain set for the next
    // one.
    kiv::tray::SetMenuPicker({});
    for (const char* name : {"KIV_TRAY_LOG", "KIV_MSGBOX_LOG", "KIV_MSGBOX_ANSWERS"}) ::unsetenv(name);
    TempMachine::TearDown();
  }

  // Calls step every 50 ms of virtual time with the time since the start, from this thread's
  // message loop (which the navigator's windows run).
  void Every50Ms(std::function<void(std::uint64_t)> step) {
    kiv::windows::WindowOptions options;
    options.title = u"helper";
    const std::uint64_t start = kiv::clock::NowMs();
    // The callback and the start time are captured by value, because the window procedure lives on
    // after Every50Ms has returned.
    options.proc = [step, start](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
      if (m == win::WM_TIMER) {
        step(kiv::clock::NowMs() - start);
        return 0;
      }
      return win::DefWindowProc(h, m, w, l);
    };
    // helper_ holds a single window. A test that calls this again must destroy the earlier helper
    // first, or two callbacks run side by side and TearDown knows only the last one.
    helper_ = kiv::windows::Create(options);
    win::SetTimer(helper_, 7, 50, nullptr);
  }
  // A log that was never written gives an empty list, which is how a test proves that no message
  // box came up. An empty prefix takes every line.
  std::vector<std::string> Lines(const char* file, const char* prefix) {
    std::vector<std::string> lines;
    std::ifstream in(root_ / file);
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }

  // The window's picture is the golden one of that name; the picture, for closer looks.
  kiv::canvas::Canvas ExpectGoldenPicture(win::HWND window, const char* name) {
    kiv::canvas::Canvas picture = kiv::testing::WindowPicture(window);
    kiv::testing::ExpectGoldenPicture(picture, root_, "pc-tools/KivNavi/tests/golden", name);
    return picture;
  }

  win::HWND helper_ = 0;
  kiv::canvas::ScreenKind screenKind_ = kiv::canvas::ScreenKind::Pixels;
};

TEST_F(NaviWindows, TheIconAlternatesWhileEventsComeAndIsIdleASecondAfter) {
  const win::UINT linkEvent = win::RegisterWindowMessage(u"KIVLINK_ZLYMSG");
  Every50Ms([&](std::uint64_t elapsed) {
    const win::HWND navi = win::FindWindow(nullptr, kNaviTitle);
    // Fifteen events are sent, from 250 to 3750 ms. The callback's times are multiples of 50 ms,
    // so the comparisons with round numbers hit.
    if (elapsed % 250 == 0 && elapsed < 3900) win::PostMessage(navi, linkEvent, 0, 1);
    // The close comes long after the last event, which leaves time for the icon to go back to
    // idle, and for a wrong extra change to show in the log.
    if (elapsed == 8000) win::PostMessage(navi, win::WM_CLOSE, 0, 0);
  });
  CKivNaviDlg navi(kFolder, NaviSettings{}, u"KivNavi");
  navi.DoModal();
  // Fifteen events give only four activity icons, 129 and 134 in turn, so the icon does not change
  // once per event. After the return to 128 nothing more is logged until the icon is deleted.
  EXPECT_EQ(Lines("tray.log", "tray"),
            (std::vector<std::string>{"tray add id=0 icon=128 tip=\"Datrove\"", "tray modify id=0 icon=129 tip=\"Datrove\"",
                                      "tray modify id=0 icon=134 tip=\"Datrove\"", "tray modify id=0 icon=129 tip=\"Datrove\"",
                                      "tray modify id=0 icon=134 tip=\"Datrove\"", "tray modify id=0 icon=128 tip=\"Datrove\"",
                                      "tray delete id=0"}));
}

TEST_F(NaviWindows, OnlyTheRightButtonOpensTheMenuAndEndClosesTheListedWindows) {
  std::string ini = "[APP]\r\nTOOLTIP=" + std::string(70, 'T') + "\r\n[MENU]\r\n01=Open,shell,open,tool,-x\r\n02=line,-\r\n"
                    "03=About,ver\r\n04=Nothing,END,Really?\r\n05=Quit,end,Really quit?\r\n";
  // Rows 6 to 17 fill the menu beyond its sixteen slots; row 17 must not appear.
  for (int n = 6; n <= 17; ++n) ini += (n < 10 ? "0" : "") + std::to_string(n) + "=Row " + std::to_string(n) + ",x\r\n";
  ini += "[CLOSE]\r\n02=,ToClose\r\n";
  MakeFile("C/Kiv/VUVUDUZ/KivNavi.ini", ini);
  ::setenv("KIV_MSGBOX_ANSWERS", "IDYES", 1);
  // This window must exist before the navigator runs, as it is the one that the CLOSE row names by
  // title alone.
  kiv::link::testing::Watcher toClose(u"ToClose");
  // One pick for each menu expected: 3003 is row 4 with type "END", 3004 is row 5 with type "end".
  std::vector<win::UINT> picks{3003, 3004};
  kiv::tray::SetMenuPicker([&](const std::vector<kiv::tray::MenuItem>&) {
    const win::UINT pick = picks.front();
    picks.erase(picks.begin());
    return pick;
  });
  Every50Ms([&](std::uint64_t elapsed) {
    const win::HWND navi = win::FindWindow(nullptr, kNaviTitle);
    const win::LPARAM clicks[] = {win::WM_LBUTTONDOWN, win::WM_LBUTTONDBLCLK, win::WM_RBUTTONDOWN, win::WM_RBUTTONDOWN};
    // The clicks go out at 500, 1000, 1500 and 2000 ms. The subtraction is unsigned, so an elapsed
    // time of 0 wraps to a huge number and sends nothing.
    if (elapsed % 500 == 0 && elapsed / 500 - 1 < 4) win::PostMessage(navi, kTrayCallback, 0, clicks[elapsed / 500 - 1]);
  });
  CKivNaviDlg navi(kFolder, ReadNaviSettings(u"C:\\Kiv\\VUVUDUZ\\KivNavi.ini"), u"KivNavi");
  // Nothing here posts WM_CLOSE, so the loop ends only if the second pick, answered with Yes,
  // really ends the navigator.
  EXPECT_EQ(navi.DoModal(), 0);
  const std::vector<std::string> menus = Lines("tray.log", "menu");
  // Two menus for four clicks: neither the left button nor its double click opened one.
  ASSERT_EQ(menus.size(), 2u);
  std::string items = "items=[3000 \"Open\"][-][3002 \"About\"][3003 \"Nothing\"][3004 \"Quit\"]";
  // Row n has command 2999 + n, so row 6 is 3005. The separator is logged without a number but
  // still uses 3001, which is why "About" is 3002.
  for (int n = 6; n <= 16; ++n) items += "[" + std::to_string(2999 + n) + " \"Row " + std::to_string(n) + "\"]";
  EXPECT_NE(menus[0].find(items + " picked=3003"), std::string::npos) << menus[0];
  EXPECT_NE(menus[1].find(" picked=3004"), std::string::npos);
  // "END" is not "end": only the second pick asked its question, and Yes ended the navigator.
  const std::vector<std::string> boxes = Lines("boxes.log", "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Really quit?"), std::string::npos);
  EXPECT_NE(boxes[0].find(std::string(63, 'T')), std::string::npos) << "the tooltip is the box's caption";
  // The row stands under 02 with 01 missing, so this also shows that a gap does not end the CLOSE
  // list.
  EXPECT_EQ(win::FindWindow(nullptr, u"ToClose"), 0u);
  EXPECT_EQ(Lines("tray.log", "tray").front(), "tray add id=0 icon=128 tip=\"" + std::string(63, 'T') + "\"");
}

TEST_F(NaviWindows, VerOpensTheAboutBoxWithItsCaptionAndVersionLine) {
  // The golden picture is compared in this screen kind; TearDown puts the former one back.
  kiv::canvas::SetScreenKind(kiv::canvas::ScreenKind::Pixels);
  MakeFile("C/Kiv/VUVUDUZ/KivNavi.ini", "[APP]\r\nABOUTTITLE=About Datrove\r\n[MENU]\r\n01=About,ver\r\n");
  kiv::tray::SetMenuPicker([](const std::vector<kiv::tray::MenuItem>&) { return 3000u; });
  std::string version;
  win::HWND seen = 0;
  // The hook watches for the about box from within the message loop, since DoModal does not return
  // while the box is open.
  kiv::messages::SetIdleHook([&] {
    const win::HWND about = win::FindWindow(nullptr, u"About Datrove");
    // The hook may run many times while the box is open. Remembering its handle makes the picture,
    // the text and the closing happen once for each box.
    if (about == 0 || about == seen) return false;
    seen = about;
    ExpectGoldenPicture(about, "about.png");
    std::u16string text(64, u'\0');
    // Cuts the buffer to the number of characters copied, so that no trailing zeros get into the
    // comparison.
    text.resize(static_cast<std::size_t>(win::GetDlgItemText(about, kVersionLine, text.data(), 64)));
    version = kiv::text::Utf16ToUtf8(text);
    // OK is posted, not sent, so the hook returns before the box closes.
    win::PostMessage(about, win::WM_COMMAND, win::IDOK, 0);
    return false;
  });
  Every50Ms([&](std::uint64_t elapsed) {
    const win::HWND navi = win::FindWindow(nullptr, kNaviTitle);
    if (elapsed == 500) win::PostMessage(navi, kTrayCallback, 0, win::WM_RBUTTONDOWN);
    if (elapsed == 2000) win::PostMessage(navi, win::WM_CLOSE, 0, 0);
  });
  CKivNaviDlg navi(kFolder, ReadNaviSettings(u"C:\\Kiv\\VUVUDUZ\\KivNavi.ini"), u"KivNavi");
  navi.DoModal();
  // The hook refers to locals of this test and must be gone before they are.
  kiv::messages::SetIdleHook({});
  EXPECT_NE(seen, 0u) << "no about box";
  EXPECT_EQ(version.rfind("Datrove Version ", 0), 0u) << version;
  EXPECT_GT(version.size(), std::string("Datrove Version ").size()) << "the program's version follows";
  EXPECT_TRUE(Lines("boxes.log", "").empty()) << "no message box";
}

TEST_F(NaviWindows, AShellEntryOpensADocumentWithTheProgramOfItsExtension) {
  // Sets the machine up again with an [open] section, which names the program for ".txt".
  UseWithIni("[machine]\nkind=PC\ncodepage=932\n[open]\n.txt=C:\\Kiv\\VUVUDUZ\\viewer\n");
  // The viewer writes its command line to a temporary name and then renames it. The file "opened"
  // therefore never exists half written, and its mere existence tells the test that it can be
  // read.
  const fs::path viewer = MakeFile("C/Kiv/VUVUDUZ/viewer",
                                   "#!/bin/sh\nprintf '%s\\n' \"$KIV_COMMAND_LINE\" > \"$(dirname \"$0\")/opened.part\"\n"
                                   "mv \"$(dirname \"$0\")/opened.part\" \"$(dirname \"$0\")/opened\"\n");
  fs::permissions(viewer, fs::perms::owner_all);
  MakeFile("C/Kiv/VUVUDUZ/readme.txt", "read me");
  MakeFile("C/Kiv/VUVUDUZ/KivNavi.ini", "[MENU]\r\n01=Read me,shell,open,readme.txt,\r\n");
  kiv::tray::SetMenuPicker([](const std::vector<kiv::tray::MenuItem>&) { return 3000u; });
  Every50Ms([&](std::uint64_t elapsed) {
    const win::HWND navi = win::FindWindow(nullptr, kNaviTitle);
    if (elapsed == 500) win::PostMessage(navi, kTrayCallback, 0, win::WM_RBUTTONDOWN);
    if (elapsed == 1000) win::PostMessage(navi, win::WM_CLOSE, 0, 0);
  });
  CKivNaviDlg navi(kFolder, ReadNaviSettings(u"C:\\Kiv\\VUVUDUZ\\KivNavi.ini"), u"KivNavi");
  navi.DoModal();
  const fs::path opened = root_ / "C/Kiv/VUVUDUZ/opened";
  // The viewer is a process of its own and does not follow the virtual clock, so this waits in
  // real time, at most 500 x 10 ms = 5 s.
  for (int i = 0; i < 500 && !fs::exists(opened); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The menu row names just "readme.txt"; the viewer gets the full path in the program's folder,
  // in quotes.
  EXPECT_EQ(Content("C/Kiv/VUVUDUZ/opened"), "\"C:\\Kiv\\VUVUDUZ\\readme.txt\"\n");
}

TEST_F(NaviWindows, AMessageWindowShowsForThreeSecondsOrUntilItsButtonAndThenItsFileGoes) {
  struct Case {
    std::string file;          // below the machine's C:
    bool button;
    bool deleted;
  };
  // The first three files lie in the program's folder and match its name pattern, so they go after
  // the show. The one in Temp and notes.txt are shown just the same but must stay.
  const Case cases[] = {
      {"Kiv/VUVUDUZ/KivNavi_00000004.txt", false, true},
      {"Kiv/VUVUDUZ/KivNavi_00000001.txt", false, true},
      {"Kiv/VUVUDUZ/KivNavi_00000002.txt", true, true},
      {"Temp/KivNavi_00000003.txt", false, false},
      {"Kiv/VUVUDUZ/notes.txt", false, false},
  };
  MakeFile("C/Kiv/VUVUDUZ/back.bmp", "");
  // An empty file is enough here: the button has to exist, not to look right. Unlike the missing
  // background, it must not bring up a message box.
  MakeFile("C/Kiv/VUVUDUZ/close.bmp", "");
  const int screenBottom = win::GetSystemMetrics(win::SM_CYSCREEN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const bool missingPicture = c.file.find("00000004") != std::string::npos;
    MakeFile("C/" + c.file, std::string("[DIALOG]\r\nTITLE=Upload\r\n") + (c.button ? "BTNBMP=close.bmp\r\n" : "") +
                                (missingPicture ? "BMP=missing.bmp\r\n" : "") + "[MESSAGE]\r\n01=3 records\r\n");
    int topWhileShown = 0;
    win::HWND shown = 0;
    Every50Ms([&](std::uint64_t elapsed) {
      const win::HWND window = win::FindWindow(nullptr, kMessageTitle);
      if (window == 0) return;
      shown = window;
      win::RECT r;
      // At 2000 ms the slide up is over and the slide down has not begun, so the top edge must be
      // 14 x 16 = 224 pixels above the bottom of the screen.
      if (elapsed == 2000 && win::GetWindowRect(window, &r)) topWhileShown = r.top;
      // A click on the image button closes the window (the command itself later, so that a
      // click that closes nothing fails the case instead of keeping it waiting).
      if (elapsed == 10000) win::PostMessage(win::GetDlgItem(window, kCloseButton), win::BM_CLICK, 0, 0);
      if (elapsed == 12000) win::PostMessage(window, win::WM_COMMAND, kCloseButton, 0);
    });
    std::u16string path = u"C:\\" + kiv::text::Utf8ToUtf16(c.file);
    // The case's path serves both the host's file system and the navigator, which gets it with
    // backslashes.
    for (char16_t& ch : path) ch = ch == u'/' ? u'\\' : ch;
    const std::uint64_t start = kiv::clock::NowMs();
    // Blocks until the message window has closed; the callback above runs meanwhile.
    EXPECT_EQ(RunKivNavi({path}, kFolder, u"KivNavi"), 0);
    const std::uint64_t took = kiv::clock::NowMs() - start;
    EXPECT_NE(shown, 0u);
    EXPECT_EQ(topWhileShown, screenBottom - 224);
    if (c.button) {
      // The bounds tell the click at 10000 ms from the fallback command at 12000 ms.
      EXPECT_GE(took, 10000u);
      EXPECT_LT(took, 12000u) << "the click did not close it";
    } else {
      // Without a button the show ends at tick 60, and 60 x 50 ms = 3000 ms; the rest is room for
      // starting and closing.
      EXPECT_LE(took, 3200u);
      EXPECT_GE(took, 3000u);
    }
    EXPECT_EQ(fs::exists(root_ / "C" / c.file), !c.deleted);
    // The callback refers to locals of this pass of the loop, so its window must go before they
    // do. The next case then counts its time from zero again.
    win::DestroyWindow(helper_);
    helper_ = 0;
  }
  // Only the missing background was named in a box; a missing file shows its own box and
  // nothing else.
  const std::vector<std::string> pictureBoxes = Lines("boxes.log", "");
  ASSERT_EQ(pictureBoxes.size(), 1u);
  // The log writes each backslash doubled, and the C++ literal doubles them once more.
  EXPECT_NE(pictureBoxes[0].find("C:\\\\Kiv\\\\VUVUDUZ\\\\missing.bmp"), std::string::npos) << pictureBoxes[0];
  // Removed so that the count below covers only the run with the missing file.
  fs::remove(root_ / "boxes.log");
  EXPECT_EQ(RunKivNavi({u"C:\\Kiv\\VUVUDUZ\\KivNavi_00000009.txt"}, kFolder, u"KivNavi"), 0);
  const std::vector<std::string> boxes = Lines("boxes.log", "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("File Not Found\\r\\nC:\\\\Kiv\\\\VUVUDUZ\\\\KivNavi_00000009.txt"), std::string::npos) << boxes[0];
}

TEST_F(NaviWindows, TheMessageWindowsPicturesEqualTheGoldenOnes) {
  // The close button's strip: five 120 x 40 frames; the normal one is green with a white bar.
  kiv::testing::WriteBmp(root_ / "C/Kiv/VUVUDUZ/close.bmp", 600, 40, [](int x, int y) -> std::uint32_t {
    // The other four frames are shades without any green, such as 0x800080 for the last, so
    // drawing a wrong frame cannot pass for the normal one.
    if (x / 120 != 0) return 0x800000u + static_cast<std::uint32_t>(x / 120) * 0x20u;
    // The bar covers columns 20 to 99 and rows 16 to 23 of the frame, which keeps the corners
    // green.
    return y >= 16 && y < 24 && x % 120 >= 20 && x % 120 < 100 ? 0xFFFFFFu : 0x208040u;
  });
  kiv::canvas::SetScreenKind(kiv::canvas::ScreenKind::Pixels);
  struct Case {
    const char* golden;
    const char* body;
  };
  const Case cases[] = {
      {"message.png", "[DIALOG]\r\nTITLE=Upload\r\nTEXTCOLOR=255,255,0\r\n[MESSAGE]\r\n01=3 records\r\n02=to the book\r\n"},
      {"button.png", "[DIALOG]\r\nTITLE=Error\r\nBTNBMP=close.bmp\r\n[MESSAGE]\r\n01=One line\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    MakeFile("C/Kiv/VUVUDUZ/KivNavi_00000005.txt", c.body);
    std::vector<win::COLORREF> buttonPixels;
    Every50Ms([&](std::uint64_t elapsed) {
      const win::HWND window = win::FindWindow(nullptr, kMessageTitle);
      // At 1500 ms the window is at rest between its two slides, so the picture does not depend on
      // a position in motion.
      if (elapsed == 1500 && window != 0) {
        const kiv::canvas::Canvas picture = ExpectGoldenPicture(window, c.golden);
        // The button (90, 40)-(210, 80) shows the strip's normal frame over its whole face.
        buttonPixels = {picture.GetPixel(91, 41), picture.GetPixel(150, 60), picture.GetPixel(209, 79)};
      }
      // The window with a button waits until it is told to close. The one without has ended by
      // itself after about three seconds.
      if (elapsed == 4000 && window != 0) win::PostMessage(window, win::WM_COMMAND, kCloseButton, 0);
    });
    EXPECT_EQ(RunKivNavi({u"C:\\Kiv\\VUVUDUZ\\KivNavi_00000005.txt"}, kFolder, u"KivNavi"), 0);
    win::DestroyWindow(helper_);
    helper_ = 0;
    // The same points are picked up in the other case too, but there they show no button and are
    // not compared.
    if (std::string(c.golden) == "button.png") {
      const win::COLORREF green = win::RGB(0x20, 0x80, 0x40);
      EXPECT_EQ(buttonPixels, (std::vector<win::COLORREF>{green, win::RGB(0xFF, 0xFF, 0xFF), green}));
    }
  }
}

}  // namespace
}  // namespace kiv::navi
