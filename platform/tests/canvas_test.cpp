/*
 * Draws on small canvases and checks the result in two ways. The pixel tests fill, write text or
 * copy bitmaps and read the canvas back through GetPixel, partly by way of a bounding box of what
 * was drawn. The recording tests give the canvas a surface that logs primitives as lines of text
 * with fixed character widths, so positions can be checked exactly. Background colour, clip region
 * and font stay set on a canvas between calls, so the order of the setters decides what a test
 * sees.
 */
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
  // The start values lose against any real pixel, so the first one found sets all four sides.
  // Right and bottom are exclusive, which makes right - left the width.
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

// The fill takes its colour from the background colour, so SetBkColor comes first; a test that
// needs another background afterwards must set it again.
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
  // Had the rectangle been put in order instead of skipped, columns 2 to 6 would now be kInk; the
  // box alone would not show that, hence the look at one pixel.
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
      // The expected shape comes from the canvas's own region, so this proves that fills and
      // PtInRegion agree and that the copy outlived DeleteObject, not how the corners are rounded.
      ASSERT_EQ(c.GetPixel(x, y), c.GetClipRgn()->PtInRegion(x, y) ? kPaper : kBlack) << x << "," << y;
    }
  }
  Region empty;
  // An empty region and no region are opposites: the empty one blocks every pixel, so (20,15)
  // keeps its colour, while nullptr lifts the clip.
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

  // Repaints first, so the returned box holds this call's text alone. The blue background is set
  // after Paint, which leaves kPaper behind; it shows up only when mode is OPAQUE.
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
  // Left plus right is twice the middle: the rectangle runs from 20 to 180, its middle is 100, so
  // the sum should be near 200.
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
  // The blue fill differs from the paper too, so the box encloses the filled area and not just the
  // glyphs. Half of it leaves room for the pixels the ink covers.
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
  // Drawn over the clipped text without a repaint: that text ends by column 30, so anything beyond
  // 60 can only come from this call.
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
  // SelectObject returns the font it replaces. The next line uses that to put the stock font back,
  // so the new font is no longer selected when it is deleted.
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

namespace {

using kiv::canvas::RecordingSurface;

// A recording canvas and its lines.
struct Recording {
  Recording() : canvas(std::make_unique<RecordingSurface>(240, 320)) {}
  // The cast holds because the constructor always hands the canvas a RecordingSurface.
  const std::vector<std::string>& Lines() { return static_cast<RecordingSurface&>(canvas.GetSurface()).Lines(); }
  Canvas canvas;
};

TEST(RecordingCanvasTest, WritesEveryVisiblePrimitiveWithFixedTextMetrics) {
  Recording r;
  win::LOGFONT lf;
  lf.lfHeight = -16;
  lf.lfWeight = 600;
  const win::HFONT font = win::CreateFontIndirect(&lf);
  r.canvas.SelectObject(font);
  r.canvas.SetBkColor(RGB(255, 248, 211));
  const win::RECT screen{0, 0, 240, 300};
  r.canvas.ExtTextOut(0, 0, win::ETO_OPAQUE, &screen, u"");
  r.canvas.SetBkMode(win::TRANSPARENT);
  r.canvas.SetTextColor(RGB(0, 0, 128));
  // 8 pixels a narrow character, 16 a wide one, 16 a line.
  r.canvas.DrawText(u"Qty", {70, 74, 130, 100}, win::DT_SINGLELINE | win::DT_VCENTER | win::DT_CENTER);
  // Two wide characters take 32, so right alignment starts them at 100 - 32 = 68; without
  // DT_VCENTER they stay at the top.
  r.canvas.DrawText(u"数量", {0, 0, 100, 20}, win::DT_SINGLELINE | win::DT_RIGHT);
  r.canvas.DrawText(u"hidden", {300, 0, 400, 20}, win::DT_SINGLELINE);  // off the canvas
  Region round;
  round.CreateRoundRectRgn(10, 10, 50, 50, 10, 10);
  // From here on the log shows the part of a fill inside the region's bounds: 0,0,30,30 meets
  // 10,10,50,50 in 10,10,30,30, and the line ends in "region".
  r.canvas.SelectClipRgn(&round);
  r.canvas.SetBkColor(RGB(255, 0, 0));
  const win::RECT corner{0, 0, 30, 30};
  r.canvas.ExtTextOut(0, 0, win::ETO_OPAQUE, &corner, u"");
  win::DeleteObject(font);
  EXPECT_EQ(r.Lines(), (std::vector<std::string>{
                           "fill 0,0,240,300 #FFF8D3",
                           "text 88,79,112,95 \"Qty\" h=16 w=600 #000080",
                           "text 68,0,100,16 \"数量\" h=16 w=600 #000080",
                           "fill 10,10,30,30 #FF0000 region",
                       }));
}

TEST(RecordingCanvasTest, BreaksWordsToTheWidthAndAlignsEachLine) {
  Recording r;
  r.canvas.SetBkMode(win::TRANSPARENT);
  // The default font: 12 pixels a line, 6 a narrow character.
  win::RECT rect{0, 0, 60, 0};
  // Ten narrow characters fit in 60 pixels. "Save the" takes 48, but "record now?" would need 66,
  // so there are three lines of 12. The pointer form is used because DT_CALCRECT writes the height
  // back into rect.
  EXPECT_EQ(r.canvas.DrawText(u"Save the record now?", &rect, win::DT_CALCRECT | win::DT_WORDBREAK), 36);
  EXPECT_EQ(rect.bottom, 36);
  EXPECT_TRUE(r.Lines().empty()) << "measuring draws nothing";
  r.canvas.DrawText(u"Save the record now?", {0, 0, 60, 100}, win::DT_WORDBREAK | win::DT_CENTER);
  // This text has no spaces and breaks between characters: four wide ones take 48 of the 50
  // pixels.
  r.canvas.DrawText(u"入力してください", {0, 50, 50, 100}, win::DT_WORDBREAK);
  // CR LF counts as one break, and each line is aligned by itself: "a" starts at 200 - 6 = 194,
  // "bc" at 200 - 12 = 188.
  r.canvas.DrawText(u"a\r\nbc", {100, 0, 200, 100}, win::DT_RIGHT);
  EXPECT_EQ(r.Lines(), (std::vector<std::string>{
                           "text 6,0,54,12 \"Save the\" h=12 w=400 #000000",
                           "text 12,12,48,24 \"record\" h=12 w=400 #000000",
                           "text 18,24,42,36 \"now?\" h=12 w=400 #000000",
                           "text 0,50,48,62 \"入力して\" h=12 w=400 #000000",
                           "text 0,62,48,74 \"ください\" h=12 w=400 #000000",
                           "text 194,0,200,12 \"a\" h=12 w=400 #000000",
                           "text 188,12,200,24 \"bc\" h=12 w=400 #000000",
                       }));
}

TEST(PinnedFontTest, EveryFaceDrawsInThePinnedFont) {
  // Returns every pixel of the canvas, so two faces compare equal only if glyphs, spacing and edge
  // blending all match.
  auto ink = [](const char16_t* face) {
    Canvas c(120, 30);
    win::LOGFONT lf;
    lf.lfHeight = -16;
    std::u16string_view name(face);
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    const win::HFONT font = win::CreateFontIndirect(&lf);
    c.SelectObject(font);
    c.SetBkMode(win::TRANSPARENT);
    c.SetTextColor(RGB(255, 255, 255));
    c.DrawText(u"Code 123 数量", {0, 0, 120, 30}, win::DT_SINGLELINE);
    win::DeleteObject(font);
    std::vector<win::COLORREF> pixels;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 120; ++x) pixels.push_back(c.GetPixel(x, y));
    return pixels;
  };
  const auto pinned = ink(u"IPAGothic");
  EXPECT_EQ(ink(u"Tahoma"), pinned);
  EXPECT_EQ(ink(u"No Such Face"), pinned);
}

TEST(CanvasBitmapTest, StretchesTheSourcePartOverTheDestination) {
  kiv::bmp::Image image;
  image.width = 4;
  image.height = 1;
  image.bitsPerPixel = 24;
  // Image pixels are 0xRRGGBB while a COLORREF keeps red in its low byte, so 0x0000FF must read
  // back as RGB(0, 0, 255).
  image.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  const win::HBITMAP bitmap = kiv::gdi::CreateBitmap(image);
  Canvas c(8, 2);
  // Source columns 1 and 2, green and blue, spread over eight columns: four each, so the colour
  // changes between x = 3 and x = 4.
  EXPECT_TRUE(c.StretchBlt({0, 0, 8, 2}, bitmap, {1, 0, 3, 1}));
  EXPECT_EQ(c.GetPixel(0, 0), RGB(0, 255, 0));
  EXPECT_EQ(c.GetPixel(3, 1), RGB(0, 255, 0));
  EXPECT_EQ(c.GetPixel(4, 0), RGB(0, 0, 255));
  EXPECT_EQ(c.GetPixel(7, 1), RGB(0, 0, 255));
  // Two columns are asked for from source column 3, the last one. Only x = 0 turns white; x = 1
  // keeps the green from the stretch.
  EXPECT_TRUE(c.BitBlt(0, 0, 2, 1, bitmap, 3, 0)) << "only the part inside the bitmap is copied";
  EXPECT_EQ(c.GetPixel(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(c.GetPixel(1, 0), RGB(0, 255, 0));
  win::DeleteObject(bitmap);
  EXPECT_FALSE(c.StretchBlt({0, 0, 8, 2}, bitmap, {0, 0, 4, 1}));
}

}  // namespace
