// Picture layouts in hundredths of a millimetre.
#include <gtest/gtest.h>

#include <limits>

#include "picture.h"

namespace kiv::kivbc {
namespace {

TEST(BarsPicture, WidthsAlternateFromABarBetweenOneMillimetreMargins) {
  // A 2-module bar, a 1-module space, a 1-module bar and a 2-module space that is not drawn.
  const auto picture = BarsPicture({2, 1, 1, 2}, 10, 500);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 260);
  EXPECT_EQ(picture->height, 500);
  ASSERT_EQ(picture->bars.size(), 2u);
  EXPECT_EQ(picture->bars[0], (Box{100, 0, 120, 500}));
  EXPECT_EQ(picture->bars[1], (Box{130, 0, 140, 500}));
  EXPECT_TRUE(picture->texts.empty());
}

TEST(LabelPicture, TitleBarsAndCodeTextStackOverTheBarsWidth) {
  const Widths widths(95, 1);  // 95 modules: 48 bars
  const LabelLayout layout{30, 200, 300, 1000, 400};
  const Font font{u"IPAGothic", 250, true};
  const auto picture = LabelPicture(widths, layout, u"Title", font, u"1 2 3", std::nullopt);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 3250);
  EXPECT_EQ(picture->height, 1700);
  ASSERT_EQ(picture->bars.size(), 48u);
  EXPECT_EQ(picture->bars.front(), (Box{200, 300, 230, 1300}));
  EXPECT_EQ(picture->bars.back(), (Box{3020, 300, 3050, 1300}));
  ASSERT_EQ(picture->texts.size(), 2u);
  EXPECT_EQ(picture->texts[0].box, (Box{200, 0, 3050, 300}));
  EXPECT_EQ(picture->texts[0].text, u"Title");
  EXPECT_TRUE(picture->texts[0].font && picture->texts[0].font->bold);
  EXPECT_EQ(picture->texts[1].box, (Box{200, 1300, 3050, 1700}));
  EXPECT_FALSE(picture->texts[1].font);

  const auto untitled = LabelPicture(widths, layout, u"", font, u"1 2 3", std::nullopt);
  ASSERT_TRUE(untitled);
  ASSERT_EQ(untitled->texts.size(), 1u);
  EXPECT_EQ(untitled->texts[0].text, u"1 2 3");
}

TEST(Pictures, CoordinatesBeyond32BitsAreRefused) {
  const Widths widths(95, 1);
  EXPECT_FALSE(LabelPicture(widths, {std::numeric_limits<std::uint32_t>::max(), 0, 0, 100, 0}, u"", {}, u"", {}));
  EXPECT_FALSE(LabelPicture(widths, {1, 0, std::numeric_limits<std::int32_t>::max(), 100, 0}, u"", {}, u"", {}));
  EXPECT_FALSE(BarsPicture(widths, std::numeric_limits<std::int32_t>::max() / 90, 100));
}

TEST(SpaceOutText, ABlankBetweenEveryTwoCharacters) {
  EXPECT_EQ(SpaceOutText("*AB1*"), "* A B 1 *");
  EXPECT_EQ(SpaceOutText("7"), "7");
  EXPECT_EQ(SpaceOutText(""), "");
}

}  // namespace
}  // namespace kiv::kivbc
