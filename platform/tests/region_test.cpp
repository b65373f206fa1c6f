#include "platform/drawing/region.h"

#include <gtest/gtest.h>

namespace {

using kiv::canvas::Region;

// Every pixel of the bounding box once; a region must be mirror-symmetric in both axes.
void ExpectSymmetric(const Region& r, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const int mx = right - 1 - (x - left);
      const int my = bottom - 1 - (y - top);
      ASSERT_EQ(r.PtInRegion(x, y), r.PtInRegion(mx, y)) << x << "," << y;
      ASSERT_EQ(r.PtInRegion(x, y), r.PtInRegion(x, my)) << x << "," << y;
    }
  }
}

TEST(RegionTest, RoundRectCutsEveryCornerAndKeepsTheEdgesBetween) {
  struct Case {
    int left, top, right, bottom, ew, eh;
  };
  const Case cases[] = {{10, 20, 110, 70, 20, 20}, {0, 0, 31, 17, 12, 6}, {5, 5, 25, 15, 40, 40}, {0, 0, 9, 9, 9, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom << " / " << c.ew
                                    << "x" << c.eh);
    Region r;
    ASSERT_TRUE(r.CreateRoundRectRgn(c.left, c.top, c.right, c.bottom, c.ew, c.eh));
    // Corner pixels are cut, the midpoints of all four edges stay, nothing lies outside.
    EXPECT_FALSE(r.PtInRegion(c.left, c.top));
    EXPECT_FALSE(r.PtInRegion(c.right - 1, c.top));
    EXPECT_FALSE(r.PtInRegion(c.left, c.bottom - 1));
    EXPECT_FALSE(r.PtInRegion(c.right - 1, c.bottom - 1));
    const int mx = (c.left + c.right) / 2;
    const int my = (c.top + c.bottom) / 2;
    EXPECT_TRUE(r.PtInRegion(mx, c.top));
    EXPECT_TRUE(r.PtInRegion(mx, c.bottom - 1));
    EXPECT_TRUE(r.PtInRegion(c.left, my));
    EXPECT_TRUE(r.PtInRegion(c.right - 1, my));
    EXPECT_FALSE(r.PtInRegion(c.right, my));
    EXPECT_FALSE(r.PtInRegion(mx, c.bottom));
    EXPECT_FALSE(r.PtInRegion(c.left - 1, my));
    ExpectSymmetric(r, c.left, c.top, c.right, c.bottom);
  }
}

TEST(RegionTest, RoundRectCornerFollowsTheEllipse) {
  // A 20 × 20 ellipse: radius 10. Row 0 keeps the pixels whose centres fall inside it.
  Region r;
  r.CreateRoundRectRgn(0, 0, 100, 100, 20, 20);
  int firstInRow0 = 0;
  while (!r.PtInRegion(firstInRow0, 0)) ++firstInRow0;
  EXPECT_EQ(firstInRow0, 7);  // centre (7.5, 0.5) lies inside the circle around (10, 10); (6.5, 0.5) not
  EXPECT_TRUE(r.PtInRegion(0, 10));
  EXPECT_FALSE(r.PtInRegion(0, 5));
  EXPECT_TRUE(r.PtInRegion(3, 3));  // (3.5, 3.5) lies inside the circle around (10, 10)
  EXPECT_FALSE(r.PtInRegion(2, 2));
}

TEST(RegionTest, SmallEllipseOrEmptyRectangle) {
  Region r;
  r.CreateRoundRectRgn(0, 0, 10, 10, 1, 1);
  EXPECT_TRUE(r.PtInRegion(0, 0));
  EXPECT_TRUE(r.PtInRegion(9, 9));
  r.CreateRoundRectRgn(0, 0, 0, 10, 4, 4);
  EXPECT_TRUE(r.IsEmpty());
  r.CreateRectRgn(3, 3, 5, 5);
  r.UnionRect({10, 10, 12, 12});
  EXPECT_TRUE(r.PtInRegion(4, 4));
  EXPECT_TRUE(r.PtInRegion(11, 11));
  EXPECT_FALSE(r.PtInRegion(5, 5));
  EXPECT_TRUE(r.DeleteObject());
  EXPECT_TRUE(r.IsEmpty());
}

}  // namespace
