// Frames of captioned windows, and what a program may do with another program's top-level
// window: measure it, move it, and have it paint itself into a picture.
#include <gtest/gtest.h>

#include <string>

#include "msg_test_support.h"
#include "platform/base/lasterror.h"
#include "platform/drawing/canvas.h"
#include "platform/messages/input_idle.h"
#include "platform/paint/paint.h"

namespace {

using namespace win;
using kivtest::Child;

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

constexpr DWORD kFramed = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;

struct Posted {
  std::vector<LPARAM> moves;
};
Posted g_posted;

LRESULT Recording(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOVE) g_posted.moves.push_back(lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND MakeWindow(DWORD style, RECT bounds, HWND parent = 0) {
  kiv::windows::WindowOptions options;
  options.className = u"FrameTest";
  options.style = style;
  options.bounds = bounds;
  options.parent = parent;
  options.proc = Recording;
  return kiv::windows::Create(options);
}

class Frames : public kivtest::PeerLogTest {};

TEST_F(Frames, CaptionedWindowsWithASystemMenuHaveTheFrameOfTheirSystem) {
  struct Case {
    const char* system;
    DWORD style;
    int left, top, right, bottom;  // client area inside the window rectangle
  };
  const Case cases[] = {
      {"xp", kFramed, 3, 21, 3, 3},
      {"7", kFramed, 3, 21, 3, 3},
      {"10", kFramed, 8, 31, 8, 8},
      {"10", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 0, 0},  // no system menu: drawn by the program
      {"xp", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.system) + " style " + std::to_string(c.style));
    UseWithIni(std::string("[machine]\nsystem=") + c.system + "\n");
    g_posted = {};
    const HWND hwnd = MakeWindow(c.style, RECT{10, 20, 110, 100});
    ASSERT_NE(hwnd, 0u);
    const HWND child = MakeWindow(WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, RECT{5, 6, 25, 16}, hwnd);
    RECT r;
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    EXPECT_EQ(Text(r), "10,20,110,100");
    ASSERT_TRUE(GetClientRect(hwnd, &r));
    EXPECT_EQ(Text(r), Text(RECT{0, 0, 100 - c.left - c.right, 80 - c.top - c.bottom}));
    POINT origin{};
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.x, 10 + c.left);
    EXPECT_EQ(origin.y, 20 + c.top);
    // A child lies in the client area and has no frame of its own.
    ASSERT_TRUE(GetWindowRect(child, &r));
    EXPECT_EQ(Text(r), Text(RECT{15 + c.left, 26 + c.top, 35 + c.left, 36 + c.top}));
    ASSERT_TRUE(GetClientRect(child, &r));
    EXPECT_EQ(Text(r), "0,0,20,10");
    // WM_MOVE carries the client area's new origin.
    ASSERT_TRUE(MoveWindow(hwnd, 30, 40, 100, 80, TRUE));
    ASSERT_EQ(g_posted.moves.size(), 1u);
    EXPECT_EQ(LOWORD(g_posted.moves[0]), 30 + c.left);
    EXPECT_EQ(HIWORD(g_posted.moves[0]), 40 + c.top);
    DestroyWindow(hwnd);
  }
}

TEST_F(Frames, AnotherProgramsWindowIsMeasuredAndMovedByItsOwnThread) {
  Child peer({"framed", "Kiv Framed", "0"});
  ASSERT_EQ(WaitForInputIdle(peer.handle(), 10000), WAIT_OBJECT_0);
  const HWND framed = FindWindow(u"KivFramed", nullptr);
  ASSERT_NE(framed, 0u);
  RECT r;
  ASSERT_TRUE(GetWindowRect(framed, &r));
  EXPECT_EQ(Text(r), "10,20,110,100");
  const kiv::windows::FrameInsets frame = kiv::windows::FrameOf(framed);
  EXPECT_EQ(frame.top, 21);

  EXPECT_TRUE(SetWindowPos(framed, HWND_TOPMOST, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE));
  ASSERT_TRUE(GetWindowRect(framed, &r));
  EXPECT_EQ(Text(r), "50,60,150,140") << "moved and published, its size kept";
  EXPECT_EQ(FindWindow(nullptr, nullptr), framed) << "and brought to the top";
  EXPECT_TRUE(SetWindowPos(framed, HWND_TOP, -20, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
  ASSERT_TRUE(GetWindowRect(framed, &r));
  EXPECT_EQ(Text(r), "-20,5,80,85") << "negative positions cross too";

  SetLastError(0);
  EXPECT_FALSE(SetWindowPos(framed, HWND_TOP, 0, 0, 10, 10, SWP_NOZORDER));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED) << "another program's window keeps its size";
  ASSERT_TRUE(GetWindowRect(framed, &r));
  EXPECT_EQ(Text(r), "-20,5,80,85");

  PostMessage(framed, WM_CLOSE, 0, 0);
  EXPECT_EQ(peer.Wait(), 0);
  EXPECT_EQ(kivtest::ReadFile(log_), "move 53,81\nmove -17,26\n") << "the client origins it was told";
}

TEST_F(Frames, TheScreenComposesEveryProgramsWindowInsideItsShape) {
  struct Case {
    const char* hole;
    COLORREF clientPixel;  // what shows in the middle of the framed window's client area
  };
  constexpr COLORREF kRed = RGB(200, 0, 0);
  constexpr COLORREF kBlue = RGB(0, 0, 200);
  for (const Case& c : {Case{"0", kRed}, Case{"1", kBlue}}) {
    SCOPED_TRACE(std::string("hole ") + c.hole);
    // Our own window below, blue.
    kiv::windows::WindowOptions options;
    options.className = u"FrameTest";
    options.style = WS_POPUP | WS_VISIBLE;
    options.bounds = RECT{0, 0, 120, 120};
    options.proc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      if (message != WM_PAINT) return DefWindowProc(hwnd, message, wParam, lParam);
      PAINTSTRUCT paint;
      kiv::canvas::Canvas* canvas = kiv::paint::CanvasOf(BeginPaint(hwnd, &paint));
      const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 200));
      canvas->FillRect(paint.rcPaint, blue);
      DeleteObject(blue);
      EndPaint(hwnd, &paint);
      return 0;
    };
    const HWND below = kiv::windows::Create(options);
    ASSERT_NE(below, 0u);

    Child peer({"framed", "Kiv Framed", c.hole});
    ASSERT_EQ(WaitForInputIdle(peer.handle(), 10000), WAIT_OBJECT_0);
    const HWND framed = FindWindow(u"KivFramed", nullptr);
    ASSERT_NE(framed, 0u);

    kiv::canvas::Canvas screen(130, 130);
    kiv::paint::PaintMachineScreen(screen, RECT{-5, -5, 125, 125});
    EXPECT_EQ(screen.GetPixel(2, 2), 0u) << "nothing at (-3, -3)";
    EXPECT_EQ(screen.GetPixel(10, 10), kBlue) << "ours, uncovered";
    EXPECT_EQ(screen.GetPixel(5 + 100, 5 + 20 + 10), RGB(0x0A, 0x24, 0x6A)) << "the caption bar, right of its title";
    EXPECT_EQ(screen.GetPixel(5 + 11, 5 + 60), RGB(0xD4, 0xD0, 0xC8)) << "the left border";
    EXPECT_EQ(screen.GetPixel(5 + 60, 5 + 60), c.clientPixel);

    // The window's own picture: its size, its pixels, alpha 0 outside its shape.
    const auto picture = kiv::paint::PrintWindow(framed);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->width, 100);
    EXPECT_EQ(picture->height, 80);
    EXPECT_EQ(picture->Pixel(90, 5), 0xFF0A246Au);
    EXPECT_EQ(picture->Pixel(50, 40), c.hole[0] == '1' ? 0x00000000u : 0xFFC80000u);

    PostMessage(framed, WM_CLOSE, 0, 0);
    EXPECT_EQ(peer.Wait(), 0);
    EXPECT_FALSE(kiv::paint::PrintWindow(framed).has_value()) << "gone";
    DestroyWindow(below);
  }
  for (const auto& entry : std::filesystem::directory_iterator(kiv::machine::RunDir()))
    EXPECT_EQ(entry.path().filename().string().rfind("print-", 0), std::string::npos) << "no picture file is left";
}

TEST_F(Frames, ATerminalProgramRunOnAPcFindsItsRootWhereTheVariableSays) {
  const std::filesystem::path tree = root_ / "C" / "Data" / "WORK" / "PREVIEW";
  std::filesystem::create_directories(tree / "INI");
  ::setenv(kiv::machine::kDeviceRootVariable, (tree.string() + "/").c_str(), 1);
  Child inside({"device-path", "\\ini\\_Menu.ini"});
  EXPECT_EQ(inside.Wait(), 0);
  Child above({"device-path", "\\..\\x.ini"});
  EXPECT_EQ(above.Wait(), 0);
  ::unsetenv(kiv::machine::kDeviceRootVariable);
  Child without({"device-path", "\\ini\\_Menu.ini"});
  EXPECT_EQ(without.Wait(), 0);
  EXPECT_EQ(kivtest::ReadFile(log_), (tree / "INI" / "_Menu.ini").string() + "\nnone\n" +
                                         (root_ / "C" / "ini" / "_Menu.ini").string() + "\n");
}

}  // namespace
