/*
 * Draws on small in-memory canvases and reads the pixels back to check gradients, solid fills,
 * colour blending and aligned text. A new canvas is expected to be black, so tests either rely on
 * that or first fill it with a paper colour that shows what was left untouched. Rectangles are
 * left, top, right, bottom, with right and bottom outside the painted area. Text is judged by the
 * bounding box of its ink, because exact glyph pixels depend on the font.
 */
#include "common/drawing.h"

#include <gtest/gtest.h>

#include "../../platform/tests/font_cache_leaks.h"

namespace {

using kiv::canvas::Canvas;
using win::RGB;

constexpr win::COLORREF kBlack = RGB(0, 0, 0);
constexpr win::COLORREF kWhite = RGB(255, 255, 255);
// Differs from black and white, so a pixel still holding it was not painted by either.
constexpr win::COLORREF kPaper = RGB(1, 2, 3);

TEST(GradientTest, HundredAndOneRowsFromBlackToWhite) {
  Canvas c(12, 110);
  // Rows 4 to 104 are 101 rows and 100 steps, which makes 255 hundredths per row. Fifty rows from
  // the bottom that is 12750 hundredths, cut to 127.
  kiv::cmn::Kiv_GradientFillRect(c, {1, 4, 11, 105}, kBlack, kWhite);
  EXPECT_EQ(c.GetPixel(1, 104), kBlack);  // first colour at the bottom
  EXPECT_EQ(c.GetPixel(10, 4), kWhite);   // second at the top
  EXPECT_EQ(c.GetPixel(5, 104 - 50), RGB(127, 127, 127));
  // Nothing outside the rectangle.
  EXPECT_EQ(c.GetPixel(0, 4), kBlack);
  EXPECT_EQ(c.GetPixel(11, 4), kBlack);
  EXPECT_EQ(c.GetPixel(5, 3), kBlack);
  EXPECT_EQ(c.GetPixel(5, 105), kBlack);

  // Painted over the same rectangle with the direction turned round: the first colour is now at
  // the top.
  kiv::cmn::Kiv_GradientFillRectRev(c, {1, 4, 11, 105}, kBlack, kWhite);
  EXPECT_EQ(c.GetPixel(1, 4), kBlack);
  EXPECT_EQ(c.GetPixel(10, 104), kWhite);
  EXPECT_EQ(c.GetPixel(5, 4 + 50), RGB(127, 127, 127));
}

TEST(GradientTest, StepsAreTruncatedHundredthsSoTheFarEndMayFallShort) {
  // Four rows, red 0 -> 10 and blue 10 -> 0: a step of 333 (-333) hundredths per row.
  struct Row {
    int k;
    win::COLORREF expected;
  };
  // The offset is cut before it is added to the start colour. In row 3 it is 999 hundredths, cut
  // to 9, so red ends at 9 instead of 10 and blue at 10 - 9 = 1 instead of 0.
  const Row rows[] = {{0, RGB(0, 7, 10)}, {1, RGB(3, 7, 7)}, {2, RGB(6, 7, 4)}, {3, RGB(9, 7, 1)}};
  Canvas c(3, 4);
  kiv::cmn::Kiv_GradientFillRectRev(c, {0, 0, 3, 4}, RGB(0, 7, 10), RGB(10, 7, 0));
  for (const Row& r : rows) EXPECT_EQ(c.GetPixel(1, r.k), r.expected) << "row " << r.k;
}

TEST(GradientTest, OneRowTakesTheFirstColourNoRowPaintsNothing) {
  Canvas c(4, 4);
  kiv::cmn::Kiv_GradientFillRect(c, {0, 1, 4, 2}, kWhite, RGB(9, 9, 9));
  EXPECT_EQ(c.GetPixel(0, 1), kWhite);
  kiv::cmn::Kiv_GradientFillRect(c, {0, 3, 4, 3}, kWhite, RGB(9, 9, 9));
  // Bottom above top counts as no rows, just like the equal edges before it.
  kiv::cmn::Kiv_GradientFillRectRev(c, {0, 3, 4, 2}, kWhite, RGB(9, 9, 9));
  EXPECT_EQ(c.GetPixel(0, 2), kBlack);
  EXPECT_EQ(c.GetPixel(0, 3), kBlack);
}

TEST(GradientTest, RoundedPanelLeavesTheCornersAndKeepsClipping) {
  Canvas c(60, 40);
  // The paper has to go down first, because the rounded fill leaves its clip region on the canvas.
  kiv::cmn::FillSolidRect(c, {0, 0, 60, 40}, kPaper);
  kiv::cmn::Kiv_GradientFillRoundRect(c, {10, 5, 50, 35}, kWhite, kWhite, 16);
  ASSERT_TRUE(c.GetClipRgn().has_value());
  const auto& clip = *c.GetClipRgn();
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      // The clip region left behind serves as the reference for the round corners, so each pixel
      // of the canvas can be checked without repeating the corner geometry.
      const bool inside = x >= 10 && x < 50 && y >= 5 && y < 35 && clip.PtInRegion(x, y);
      ASSERT_EQ(c.GetPixel(x, y), inside ? kWhite : kPaper) << x << "," << y;
    }
  }
  EXPECT_EQ(c.GetPixel(10, 5), kPaper);
  EXPECT_EQ(c.GetPixel(49, 34), kPaper);
  EXPECT_EQ(c.GetPixel(30, 5), kWhite);
  EXPECT_EQ(c.GetPixel(10, 20), kWhite);
  kiv::cmn::FillSolidRect(c, {0, 0, 60, 40}, kBlack);  // still clipped afterwards
  EXPECT_EQ(c.GetPixel(0, 0), kPaper);
  EXPECT_EQ(c.GetPixel(30, 20), kBlack);
}

TEST(FillSolidRectTest, SecondFormTakesWidthAndHeight) {
  Canvas c(10, 10);
  kiv::cmn::FillSolidRect(c, 2, 3, 4, 5, kWhite);
  EXPECT_EQ(c.GetPixel(2, 3), kWhite);
  // Last painted pixel: 2 + 4 - 1 = 5 across and 3 + 5 - 1 = 7 down.
  EXPECT_EQ(c.GetPixel(5, 7), kWhite);
  EXPECT_EQ(c.GetPixel(6, 7), kBlack);
  EXPECT_EQ(c.GetPixel(5, 8), kBlack);
  EXPECT_EQ(c.GetBkColor(), kWhite);
}

TEST(AlphaBlendTest, ChannelsTruncateTowardZero) {
  struct Case {
    win::COLORREF a, b;
    win::BYTE alpha;
    win::COLORREF expected;
  };
  // The cut applies to the difference added to the second colour. White over black at 128 gives 0
  // + 127, black over white 255 - 127 = 128. Alpha 0 gives the second colour and 255 the first,
  // both exactly.
  const Case cases[] = {
      {kWhite, kBlack, 128, RGB(127, 127, 127)},
      {kBlack, kWhite, 128, RGB(128, 128, 128)},
      {RGB(10, 200, 0), RGB(200, 10, 255), 64, RGB(153, 57, 192)},
      {RGB(10, 200, 0), RGB(200, 10, 255), 0, RGB(200, 10, 255)},
      {RGB(10, 200, 0), RGB(200, 10, 255), 255, RGB(10, 200, 0)},
      {0xFF00FF00, 0xFF0000FF, 128, RGB(128, 127, 0)},  // high bytes are not colour
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kiv::cmn::Kiv_AlphaBliend(c.a, c.b, c.alpha), c.expected)
        << std::hex << c.a << " over " << c.b << " at " << std::dec << int{c.alpha};
  }
}

// Bounding box of the pixels that are not paper.
win::RECT InkBox(const Canvas& c) {
  // Starts inside out, so a canvas without ink returns right < left, which the caller's check on
  // the width catches.
  win::RECT box{1 << 20, 1 << 20, -1, -1};
  for (int y = 0; y < c.Height(); ++y) {
    for (int x = 0; x < c.Width(); ++x) {
      if (c.GetPixel(x, y) == kPaper) continue;
      box = {std::min<int>(box.left, x), std::min<int>(box.top, y), std::max<int>(box.right, x + 1),
             std::max<int>(box.bottom, y + 1)};
    }
  }
  return box;
}

TEST(DrawTextTest, AlignmentFromTheFirstCharacterAndStateRestored) {
  struct Case {
    const char16_t* align;
    int expectedLeft;   // -1: centred
    int expectedRight;  // -1: centred
  };
  // Just a capital L or R as first character moves the text to a side; null, other letters and a
  // lower-case l centre it.
  const Case cases[] = {{u"L", 20, -1}, {u"Right", -1, 180}, {u"C", -1, -1}, {nullptr, -1, -1}, {u"l", -1, -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.align == nullptr ? "null" : "given");
    Canvas c(200, 40);
    kiv::cmn::FillSolidRect(c, {0, 0, 200, 40}, kPaper);
    // Blue background, green text and opaque mode are values the call must neither show nor leave
    // changed.
    c.SetBkColor(RGB(0, 0, 255));
    c.SetTextColor(RGB(0, 255, 0));
    c.SetBkMode(win::OPAQUE);
    kiv::cmn::Kiv_DrawText(c, u"Kiv ABC", {20, 0, 180, 40}, k.align, RGB(255, 0, 0));
    win::RECT ink = InkBox(c);
    ASSERT_GT(ink.right, ink.left);
    if (k.expectedLeft >= 0) {
      EXPECT_LE(std::abs(ink.left - k.expectedLeft), 2);
    }
    if (k.expectedRight >= 0) {
      EXPECT_LE(std::abs(ink.right - k.expectedRight), 2);
    }
    if (k.expectedLeft < 0 && k.expectedRight < 0) {
      // The rectangle runs from 20 to 180, so centred ink has left + right near 200; the slack
      // allows for the space around glyphs.
      EXPECT_LE(std::abs(ink.left + ink.right - 200), 3);
    }
    EXPECT_LE(std::abs(ink.top + ink.bottom - 40), 6);  // vertically centred
    // Transparent while drawing: no background blue anywhere; then the old state is back.
    for (int y = 0; y < 40; ++y) {
      // Red text blended over paper never has more blue than the paper's 3.
      for (int x = 0; x < 200; ++x) ASSERT_LE(win::GetBValue(c.GetPixel(x, y)), win::GetBValue(kPaper));
    }
    EXPECT_EQ(c.GetTextColor(), RGB(0, 255, 0));
    EXPECT_EQ(c.GetBkMode(), win::OPAQUE);
  }
}

}  // namespace
