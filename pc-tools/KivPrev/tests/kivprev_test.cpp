// The preview frame's settings, and the frame in this process: its size and place from the
// settings on both kinds of frame, its hole, its system menu, and the windows it lays out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "../../../platform/tests/temp_machine.h"
#include "kivprev/kivprev_dlg.h"
#include "kivprev/kivprev_settings.h"
#include "platform/drawing/region.h"
#include "platform/paint/paint.h"
#include "platform/text/text.h"
#include "platform/windows/tray.h"
#include "platform/windows/windows.h"

namespace kiv::kivprev {
namespace {

using kiv::text::Utf16ToUtf8;
using kiv::text::Utf8ToUtf16;

// Rectangles are compared as text so that a failure shows all four edges at once.
std::string Text(const win::RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

win::RECT RectOf(win::HWND hwnd) {
  win::RECT r;
  win::GetWindowRect(hwnd, &r);
  return r;
}

// Gives each test a temporary machine with the frame's class and templates registered, and keeps
// track of the windows a test makes.
class KivPrevTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    ::setenv("KIV_ROOT", root_.c_str(), 1);
    RegisterKivPrevClassAndTemplates();
  }
  void TearDown() override {
    // Windows are still alive here when an ASSERT left the test early. Those already destroyed are
    // skipped, and the rest go before the machine is taken down.
    for (win::HWND w : windows_)
      if (win::IsWindow(w)) win::DestroyWindow(w);
    TempMachine::TearDown();
  }
  // Writes the file below the temporary root and returns the same place as the machine's path,
  // which is what the settings reader expects.
  std::u16string WriteIni(const std::string& text) {
    MakeFile("C/Prev/HTBIN/KivPrev.ini", text);
    return u"C:\\Prev\\HTBIN\\KivPrev.ini";
  }
  // Stands in for a program's window. The handle goes into windows_, so TearDown can remove it if
  // the test does not.
  win::HWND MakeWindow(const char16_t* className, const char16_t* title, win::RECT bounds) {
    kiv::windows::WindowOptions options;
    options.className = className;
    options.title = title;
    options.style = win::WS_POPUP | win::WS_VISIBLE;
    options.bounds = bounds;
    windows_.push_back(kiv::windows::Create(options));
    return windows_.back();
  }
  std::vector<win::HWND> windows_;
};

TEST_F(KivPrevTest, SettingsHaveTheirDefaultsAndEveryListEndsAtItsFirstEmptyKey) {
  // No file has been written yet, so each value here is a default of Settings.
  const Settings none = ReadSettings(u"C:\\Prev\\HTBIN\\KivPrev.ini");
  EXPECT_EQ(Utf16ToUtf8(none.title), "Preview");
  EXPECT_EQ(none.clientWidth, 240);
  EXPECT_EQ(none.clientHeight, 320);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
  EXPECT_TRUE(none.programs.empty() && none.moves.empty() && none.closes.empty());

  // EXEC lacks 03 and MOVE lacks 01, which gives two programs and no moves. CLOSE covers a title
  // with a comma, a class alone and a title alone.
  const Settings s = ReadSettings(WriteIni(
      "[DIALOG]\r\nTITLE=Shop preview\r\nCLIENT_W=200\r\nCLIENT_H=180\r\nX=7\r\nY=-4\r\n"
      "[EXEC]\r\n01=KivDev.exe\r\n02=C:\\Tools\\Menu.exe\r\n04=Never.exe\r\n"
      "[MOVE]\r\n02=Cls,Title,1,2,3,4\r\n"
      "[CLOSE]\r\n01=Cls,Title,with comma\r\n02=OnlyClass\r\n03=,Title\r\n"));
  EXPECT_EQ(Utf16ToUtf8(s.title), "Shop preview");
  EXPECT_EQ(s.clientWidth, 200);
  EXPECT_EQ(s.clientHeight, 180);
  EXPECT_EQ(s.x, 7);
  EXPECT_EQ(s.y, -4);
  ASSERT_EQ(s.programs.size(), 2u);
  EXPECT_EQ(Utf16ToUtf8(s.programs[1]), "C:\\Tools\\Menu.exe");
  EXPECT_TRUE(s.moves.empty()) << "01 empty: 02 is never read";
  ASSERT_EQ(s.closes.size(), 3u);
  EXPECT_EQ(Utf16ToUtf8(s.closes[0].className + u"|" + s.closes[0].title), "Cls|Title,with comma");
  EXPECT_EQ(Utf16ToUtf8(s.closes[1].className + u"|" + s.closes[1].title), "OnlyClass|");
  EXPECT_EQ(Utf16ToUtf8(s.closes[2].className + u"|" + s.closes[2].title), "|Title");
}

TEST_F(KivPrevTest, MoveEntriesSplitAtEveryCommaAndMissingNumbersAreZero) {
  struct Case {
    const char* value;
    const char* className;
    const char* title;
    int x, y, width, height;
  };
  // The rows cover a full entry, text where a number belongs (it reads as 0), a negative offset
  // with a surplus seventh field that is dropped, and a class with nothing after it.
  const Case cases[] = {
      {"Cls,Title,1,2,3,4", "Cls", "Title", 1, 2, 3, 4},
      {"Cls,,x,7", "Cls", "", 0, 7, 0, 0},
      {",,-5,20,240,300,extra", "", "", -5, 20, 240, 300},
      {"OnlyClass", "OnlyClass", "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const KivPrevMoveItem item = ParseMoveItem(Utf8ToUtf16(c.value));
    EXPECT_EQ(Utf16ToUtf8(item.className), c.className);
    EXPECT_EQ(Utf16ToUtf8(item.title), c.title);
    EXPECT_EQ(item.x, c.x);
    EXPECT_EQ(item.y, c.y);
    EXPECT_EQ(item.width, c.width);
    EXPECT_EQ(item.height, c.height);
  }
}

// The frame on both kinds of frame: its window, its client area, its hole, and the windows laid
// over its client area (a bar by class alone, a menu by title alone), also after moves.
TEST_F(KivPrevTest, TheFrameTakesItsSizeFromTheSettingsAndKeepsTheWindowsOverItsClientArea) {
  struct Case {
    const char* system;
    const char* frame;       // window rectangle after opening at X 10, Y 20
    const char* client;      // client rectangle
    int caption, side, correction;
    bool hole;
    const char* bar;         // the bar's rectangle: at the client origin, less the correction
    const char* movedBar;    // after the frame moved to (100, 50)
  };
  // On the first system the window grows around the 240 x 320 client area: 10 + 3 + 240 + 3 = 256
  // and 20 + 21 + 320 + 3 = 364. On the second the borders count into the size: 10 + 240 = 250 and
  // 20 + 31 + 312 + 8 = 371. There the client area starts at 18,51, and the correction of 8 puts
  // the bar at 10,51.
  const Case cases[] = {
      {"xp", "10,20,256,364", "0,0,240,320", 21, 3, 0, true, "13,41,253,61", "103,71,343,91"},
      {"10", "10,20,250,371", "0,0,224,312", 31, 8, 8, false, "10,51,250,71", "100,81,340,101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    // The system must be chosen before the frame opens, because OnInitDialog asks for the version
    // once and keeps the result in its metrics.
    UseWithIni(std::string("[machine]\nsystem=") + c.system + "\n");
    // The third entry names a window that does not exist yet, so the layout at opening has to pass
    // over it.
    const std::u16string ini = WriteIni(
        "[DIALOG]\r\nTITLE=Preview of Shop\r\nX=10\r\nY=20\r\n"
        "[MOVE]\r\n01=KivPrevTestBar,,0,0,240,20\r\n02=,KivPrevTestMenu,0,20,240,300\r\n"
        "03=,KivPrevTestLate,5,6,0,0\r\n");
    // Both windows must exist before the frame does, as the first layout runs while it is being
    // created.
    const win::HWND bar = MakeWindow(u"KivPrevTestBar", u"any title", {0, 0, 240, 20});
    const win::HWND menu = MakeWindow(u"AnyClass", u"KivPrevTestMenu", {0, 0, 240, 300});

    CKivPrevDlg frame(u"C:\\Prev\\HTBIN", ini);
    // Created without a modal loop, so the test keeps control and can move the frame and check it
    // step by step.
    ASSERT_TRUE(frame.Create(kFrameTemplateId));
    const win::HWND hwnd = frame.GetSafeHwnd();
    EXPECT_EQ(win::FindWindow(kClassName, nullptr), hwnd) << "found by its class";
    std::u16string title(64, u'\0');
    // Cuts the 64 character buffer down to the length actually read; otherwise the zeros behind
    // the title would be compared too.
    title.resize(static_cast<std::size_t>(win::GetWindowText(hwnd, title.data(), 64)));
    EXPECT_EQ(Utf16ToUtf8(title), "Preview of Shop");
    EXPECT_EQ(Text(RectOf(hwnd)), c.frame);
    win::RECT client;
    win::GetClientRect(hwnd, &client);
    EXPECT_EQ(Text(client), c.client);
    EXPECT_EQ(frame.Metrics().captionHeight, c.caption);
    EXPECT_EQ(frame.Metrics().sideBorder, c.side);
    EXPECT_EQ(frame.Metrics().xCorrection, c.correction);

    kiv::canvas::Region shape;
    // A window region exists only where the frame cut out its client area.
    ASSERT_EQ(win::GetWindowRgn(hwnd, &shape) != 0, c.hole);
    // The points count from the window's corner. The hole runs from 3,21 up to but not including
    // 243,341, so 242,340 is its last pixel and 342 already lies in the bottom border.
    if (c.hole) {
      EXPECT_TRUE(shape.PtInRegion(120, 10)) << "the caption";
      EXPECT_TRUE(shape.PtInRegion(1, 200)) << "the left border";
      EXPECT_TRUE(shape.PtInRegion(120, 342)) << "the bottom border";
      EXPECT_FALSE(shape.PtInRegion(3, 21)) << "the client area's first pixel";
      EXPECT_FALSE(shape.PtInRegion(242, 340)) << "the client area's last pixel";
    }

    EXPECT_EQ(Text(RectOf(bar)), c.bar);
    const win::RECT b = RectOf(bar);
    // The menu's offset of 20 is the bar's height, so its top must meet the bar's bottom edge. Its
    // 240 x 300 size is the one it was made with.
    EXPECT_EQ(Text(RectOf(menu)), Text(win::RECT{b.left, b.bottom, b.left + 240, b.bottom + 300})) << "under the bar";

    // A window that was missing is laid out at the next move; the list keeps its order.
    const win::HWND late = MakeWindow(u"AnyClass", u"KivPrevTestLate", {0, 0, 30, 30});
    const win::RECT f = RectOf(hwnd);
    // Keeps the size and changes only the place; the resulting WM_MOVE makes the frame lay out its
    // list again.
    win::MoveWindow(hwnd, 100, 50, f.right - f.left, f.bottom - f.top, win::TRUE);
    // From 100,50 the client area starts at 103,71 with the small borders. With the wide ones it
    // starts at 108,81, and the correction brings the bar back to 100.
    EXPECT_EQ(Text(RectOf(bar)), c.movedBar);
    const win::RECT moved = RectOf(bar);
    // The entry gives width and height as 0, yet the window keeps its 30 x 30 pixels: 5 + 30 = 35
    // and 6 + 30 = 36. Layout moves windows but does not resize them.
    EXPECT_EQ(Text(RectOf(late)), Text(win::RECT{moved.left + 5, moved.top + 6, moved.left + 35, moved.top + 36}));

    // Expects exactly the separator and the About entry that OnInitDialog appended.
    const auto items = kiv::tray::MenuItems(win::GetSystemMenu(hwnd, win::FALSE));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].separator);
    EXPECT_EQ(items[1].id, kAboutCommand);
    EXPECT_EQ(Utf16ToUtf8(items[1].text), "KivPreview &About...");

    // The messages are handed straight to PreTranslateMessage, since no message loop runs here.
    // The codes are those of Enter (0x0D) and Escape (0x1B).
    win::MSG key;
    key.hwnd = hwnd;
    key.message = win::WM_KEYDOWN;
    key.wParam = 0x0D;
    EXPECT_TRUE(frame.PreTranslateMessage(&key)) << "Enter is swallowed";
    key.wParam = 0x1B;
    EXPECT_TRUE(frame.PreTranslateMessage(&key)) << "Escape is swallowed";
    // Frame and windows must be gone before the next case: it looks them up by the same class
    // names and titles and could find the old ones.
    frame.DestroyWindow();
    for (win::HWND w : windows_) win::DestroyWindow(w);
    windows_.clear();
  }
}

TEST_F(KivPrevTest, WithoutASettingsFileTheFrameIsATerminalScreenAtTheWorkAreasCorner) {
  CKivPrevDlg frame(u"C:\\Prev\\HTBIN", u"C:\\Prev\\HTBIN\\KivPrev.ini");
  ASSERT_TRUE(frame.Create(kFrameTemplateId));
  // The default client area of 240 x 320 plus caption and borders, at 0,0 because X and Y default
  // to 0.
  EXPECT_EQ(Text(RectOf(frame.GetSafeHwnd())), "0,0,246,344");
  std::u16string title(64, u'\0');
  title.resize(static_cast<std::size_t>(win::GetWindowText(frame.GetSafeHwnd(), title.data(), 64)));
  EXPECT_EQ(Utf16ToUtf8(title), "Preview");
  // With an empty program list StartPrograms returns before it touches the environment.
  EXPECT_EQ(std::getenv(kiv::machine::kDeviceRootVariable), nullptr) << "nothing to start: nothing set";
  frame.DestroyWindow();
}

}  // namespace
}  // namespace kiv::kivprev
