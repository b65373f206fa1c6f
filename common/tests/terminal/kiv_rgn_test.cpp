#include "common/kiv_rgn.h"

#include <gtest/gtest.h>

#include "common/drawing.h"

namespace {

using kiv::cmn::CKivRgn;

TEST(KivRgnTest, BandsOfTheTerminalRule) {
  CKivRgn r;
  r.CreateRoundRectRgn(100, 200, 160, 240, 10, 10);
  // The first band (180 degrees) is the rectangle between the corner rows, full width.
  EXPECT_TRUE(r.PtInRegion(100, 210));
  EXPECT_TRUE(r.PtInRegion(159, 229));
  EXPECT_FALSE(r.PtInRegion(99, 210));
  EXPECT_FALSE(r.PtInRegion(160, 210));
  // The first and the last row are never part of the region.
  for (int x = 100; x < 160; ++x) {
    ASSERT_FALSE(r.PtInRegion(x, 200)) << x;
    ASSERT_FALSE(r.PtInRegion(x, 239)) << x;
  }
  // The last band (y = 1, reached at 245 degrees) starts at x = 5.
  EXPECT_TRUE(r.PtInRegion(105, 201));
  EXPECT_FALSE(r.PtInRegion(104, 201));
  EXPECT_TRUE(r.PtInRegion(154, 238));
  EXPECT_FALSE(r.PtInRegion(155, 238));
  // Every band is symmetric left to right and top to bottom.
  for (int y = 200; y < 240; ++y) {
    for (int x = 100; x < 160; ++x) {
      ASSERT_EQ(r.PtInRegion(x, y), r.PtInRegion(259 - x, y)) << x << "," << y;
      ASSERT_EQ(r.PtInRegion(x, y), r.PtInRegion(x, 439 - y)) << x << "," << y;
    }
  }
}

TEST(KivRgnTest, RoundPanelsClipWithTheTerminalRegion) {
  kiv::canvas::Canvas c(80, 50);
  kiv::cmn::FillSolidRect(c, {0, 0, 80, 50}, win::RGB(1, 2, 3));
  kiv::cmn::Kiv_GradientFillRoundRectRev(c, {10, 5, 70, 45}, win::RGB(255, 255, 255), win::RGB(255, 255, 255), 10);
  EXPECT_EQ(c.GetPixel(40, 5), win::RGB(1, 2, 3));  // top row left out
  EXPECT_EQ(c.GetPixel(40, 44), win::RGB(1, 2, 3));
  EXPECT_EQ(c.GetPixel(14, 6), win::RGB(1, 2, 3));
  EXPECT_EQ(c.GetPixel(15, 6), win::RGB(255, 255, 255));
  EXPECT_EQ(c.GetPixel(10, 25), win::RGB(255, 255, 255));
}

}  // namespace
