#include "platform/drawing/canvas.h"

#include <gtest/gtest.h>

#include "font_cache_leaks.h"

namespace {

using kiv::canvas::Canvas;
using kiv::canvas::Region;
using win::RGB;

constexpr win::COLORREF kBlack = RGB(0, 0, 0);
constexpr win::COLORREF kPaper = RGB(10, 20, 30);
constexpr win::COLORREF kInk = RGB(250, 0, 0);

// Bounding box of the pixels that differ from the background.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

Box InkBox(const Canvas& c, win::COLORREF background) {
  Box b;
  for (int y = 0; y < c.Height(); ++y) {
    for (int x = 0; x < c.Width(); ++x) {
      if (c.GetPixel(x, y) == background) continue;
      b.left = std::min(b.left, x);
      b.top = std::min(b.top, y);
      b.right = std::max(b.right, x + 1);
      b.bottom = std::max(b.bottom, y + 1);
    }
  }
  return b;
}

void Paint(Canvas& c, const win::RECT& r, win::COLORREF colour) {
  c.SetBkColor(colour);
  c.ExtTextOut(0, 0, win::ETO_OPAQUE, &r, u"");
}

TEST(CanvasTest, OpaqueFillCoversExactlyTheRectangle) {
  Canvas c(20, 10);
  EXPECT_EQ(c.GetPixel(0, 0), kBlack);
  EXPECT_EQ(c.GetPixel(20, 0), win::CLR_INVALID);
  Paint(c, {2, 3, 7, 9}, kPaper);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool inside = x >= 2 && x < 7 && y >= 3 && y < 9;
      ASSERT_EQ(c.GetPixel(x, y), inside ? kPaper : kBlack) << x << "," << y;
    }
  }
  EXPECT_EQ(c.GetBkColor(), kPaper);  // the fill colour stays set
  Paint(c, {7, 3, 2, 9}, kInk);       // inverted: nothing
  EXPECT_EQ(InkBox(c, kBlack).left, 2);
  EXPECT_EQ(c.GetPixel(3, 4), kPaper);
}

TEST(CanvasTest, ClipRegionLimitsEveryFillUntilRemoved) {
  Canvas c(40, 30);
  Region round;
  round.CreateRoundRectRgn(5, 5, 35, 25, 12, 12);
  EXPECT_EQ(c.SelectClipRgn(&round), win::COMPLEXREGION);
  round.DeleteObject();  // the canvas keeps its own copy
  Paint(c, {0, 0, 40, 30}, kPaper);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      ASSERT_EQ(c.GetPixel(x, y), c.GetClipRgn()->PtInRegion(x, y) ? kPaper : kBlack) << x << "," << y;
    }
  }
  Region empty;
  EXPECT_EQ(c.SelectClipRgn(&empty), win::NULLREGION);
  Paint(c, {0, 0, 40, 30}, kInk);
  EXPECT_EQ(c.GetPixel(20, 15), kPaper);
  c.SelectClipRgn(nullptr);
  Paint(c, {0, 0, 40, 30}, kInk);
  EXPECT_EQ(c.GetPixel(0, 0), kInk);
}

class CanvasTextTest : public ::testing::Test {
 protected:
  void SetUp() override { Paint(c_, {0, 0, 200, 40}, kPaper); }

  Box Draw(win::UINT format, int mode = win::TRANSPARENT) {
    Paint(c_, {0, 0, 200, 40}, kPaper);
    c_.SetBkColor(RGB(0, 0, 255));
    c_.SetBkMode(mode);
    c_.SetTextColor(kInk);
    c_.DrawText(u"ABCあい", {20, 5, 180, 35}, format);
    return InkBox(c_, kPaper);
  }

  Canvas c_{200, 40};
};

TEST_F(CanvasTextTest, AlignsOneLineInTheRectangle) {
  const win::UINT one = win::DT_SINGLELINE | win::DT_VCENTER;
  Box left = Draw(one | win::DT_LEFT);
  Box right = Draw(one | win::DT_RIGHT);
  Box centre = Draw(one | win::DT_CENTER);
  ASSERT_FALSE(left.Empty());
  EXPECT_LE(std::abs(left.left - 20), 2);
  EXPECT_LE(std::abs(right.right - 180), 2);
  EXPECT_LE(std::abs((centre.left + centre.right) - 200), 3);
  EXPECT_EQ(right.right - right.left, left.right - left.left);  // the same glyphs, moved
  // Vertically centred: as much room above as below, within a pixel of the font's leading.
  EXPECT_LE(std::abs((left.top - 5) - (35 - left.bottom)), 4);
}

TEST_F(CanvasTextTest, TransparentModeDrawsOnlyGlyphsOpaqueModeFillsBehind) {
  // Glyph edges blend ink (no blue) into paper (blue 30); the blue background shows as more.
  auto countBackground = [&] {
    int n = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 200; ++x) n += win::GetBValue(c_.GetPixel(x, y)) > win::GetBValue(kPaper) ? 1 : 0;
    }
    return n;
  };
  EXPECT_FALSE(Draw(win::DT_SINGLELINE | win::DT_VCENTER).Empty());
  EXPECT_EQ(countBackground(), 0);
  Box box = Draw(win::DT_SINGLELINE | win::DT_VCENTER, win::OPAQUE);
  EXPECT_GT(countBackground(), (box.right - box.left) * (box.bottom - box.top) / 2);
  EXPECT_EQ(c_.GetPixel(box.left, box.top), RGB(0, 0, 255));
}

TEST_F(CanvasTextTest, ClipsToTheRectangleUnlessTold) {
  Paint(c_, {0, 0, 200, 40}, kPaper);
  c_.SetBkMode(win::TRANSPARENT);
  c_.SetTextColor(kInk);
  c_.DrawText(u"WWWWWWWWWWWWWWWWWWWW", {10, 0, 30, 40}, win::DT_SINGLELINE | win::DT_LEFT);
  Box clipped = InkBox(c_, kPaper);
  EXPECT_GE(clipped.left, 10);
  EXPECT_LE(clipped.right, 30);
  c_.DrawText(u"WWWWWWWWWWWWWWWWWWWW", {10, 0, 30, 40}, win::DT_SINGLELINE | win::DT_LEFT | win::DT_NOCLIP);
  EXPECT_GT(InkBox(c_, kPaper).right, 60);
}

TEST(GdiTest, FontsAreSelectedAndDeletedByHandle) {
  win::LOGFONT lf;
  lf.lfHeight = -20;
  lf.lfWeight = win::FW_BOLD;
  win::HFONT font = win::CreateFontIndirect(&lf);
  ASSERT_NE(font, 0u);
  win::LOGFONT back;
  EXPECT_EQ(win::GetObject(font, sizeof(back), &back), static_cast<int>(sizeof(back)));
  EXPECT_EQ(back.lfHeight, -20);
  EXPECT_EQ(back.lfWeight, win::FW_BOLD);

  Canvas c(10, 10);
  const win::HFONT stock = c.GetCurrentFont();
  EXPECT_EQ(stock, win::GetStockObject(win::DEFAULT_GUI_FONT));
  EXPECT_EQ(c.SelectObject(font), stock);
  EXPECT_EQ(c.SelectObject(stock), font);
  EXPECT_EQ(c.SelectObject(0xDEADBEEF), 0u);  // not a font: nothing changes
  EXPECT_EQ(c.GetCurrentFont(), stock);

  EXPECT_TRUE(win::DeleteObject(font));
  EXPECT_FALSE(win::DeleteObject(font));
  EXPECT_TRUE(win::DeleteObject(stock));  // stock objects survive deletion
  EXPECT_NE(kiv::gdi::FontOf(stock), nullptr);
}

}  // namespace
