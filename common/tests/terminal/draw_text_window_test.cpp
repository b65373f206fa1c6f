/*
 * Checks that text drawn for a window uses that window's font. One window answers `WM_GETFONT`
 * with a large font and the other with 0; the same letters are drawn for each, and the height of
 * the marks on the canvas tells which font was used.
 */
#include <gtest/gtest.h>

#include "../../../platform/tests/font_cache_leaks.h"

#include "common/drawing.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace {

using kiv::canvas::Canvas;

constexpr win::COLORREF kPaper = win::RGB(1, 2, 3);

// Counts rows from the first to the last that differ from the paper, both included. Without any
// ink, `top` stays at the height and `bottom` at -1, so 80 rows give -80.
int InkHeight(const Canvas& c) {
  int top = c.Height();
  int bottom = -1;
  for (int y = 0; y < c.Height(); ++y) {
    for (int x = 0; x < c.Width(); ++x) {
      if (c.GetPixel(x, y) == kPaper) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return bottom - top + 1;
}

class DrawTextWindowTest : public ::testing::Test {
 protected:
  // A window that answers WM_GETFONT with font (0: a window without a font of its own).
  win::HWND WindowWithFont(win::HFONT font) {
    kiv::windows::WindowOptions options;
    options.className = u"KivTestFont";
    // `font` is captured by value because the window calls this long after `WindowWithFont` has
    // returned.
    options.proc = [font](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
      if (message == win::WM_GETFONT) return static_cast<win::LRESULT>(font);
      return win::DefWindowProc(hwnd, message, wParam, lParam);
    };
    return kiv::windows::Create(options);
  }

  int Draw(win::HWND window) {
    Canvas c(300, 80);
    kiv::cmn::FillSolidRect(c, {0, 0, 300, 80}, kPaper);
    const win::HFONT before = c.GetCurrentFont();
    kiv::cmn::Kiv_DrawText(c, u"ABCH", {0, 0, 300, 80}, u"L", win::RGB(255, 255, 255), window);
    EXPECT_EQ(c.GetCurrentFont(), before);  // the canvas's own font is back
    return InkHeight(c);
  }
};

TEST_F(DrawTextWindowTest, DrawsInACopyOfTheWindowsFont) {
  win::LOGFONT large;
  // A negative height asks for the character height without internal leading, so capitals come out
  // well above the 30 rows tested below.
  large.lfHeight = -48;
  const win::HFONT font = win::CreateFontIndirect(&large);
  const win::HWND big = WindowWithFont(font);
  const win::HWND plain = WindowWithFont(0);
  const int bigHeight = Draw(big);
  const int plainHeight = Draw(plain);
  EXPECT_GT(bigHeight, 30);
  EXPECT_LT(plainHeight, 16);                  // no font of its own: the canvas's (12 pixels)
  EXPECT_NE(kiv::gdi::FontOf(font), nullptr);  // the window's font itself is left alone
  // The windows go first, since one of them still hands out `font` until it is destroyed.
  win::DestroyWindow(big);
  win::DestroyWindow(plain);
  win::DeleteObject(font);
}

}  // namespace
