#include "common/long_map.h"

#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

using kiv::cmn::CMapLongToString;

TEST(MapLongToStringTest, GetAndSetByInteger) {
  CMapLongToString map;
  std::u16string out = u"stale";
  EXPECT_EQ(map.GetText(5, out), 0);
  EXPECT_EQ(out, u"");
  map.SetText(5, u"first");
  map.SetText(5, u"second");
  map.SetText(-7, u"minus");
  map.SetText(2001, u"");
  EXPECT_EQ(map.GetText(5, out), 1);
  EXPECT_EQ(out, u"second");
  EXPECT_EQ(map.GetText(-7, out), 1);
  EXPECT_EQ(out, u"minus");
  EXPECT_EQ(map.GetText(2001, out), 1);  // an empty text is still a stored value
  EXPECT_EQ(out, u"");
  EXPECT_EQ(map.GetText(50, out), 0);
}

TEST(MapLongToStringTest, IterationVisitsEveryEntryOnceWithDecimalKeys) {
  CMapLongToString map;
  EXPECT_FALSE(map.GetStartPosition());
  map.SetText(3001, u"a");
  map.SetText(-1, u"b");
  map.SetText(2147483647, u"c");
  std::map<std::u16string, std::u16string> seen;
  for (auto pos = map.GetStartPosition(); pos;) {
    std::u16string key;
    std::u16string value;
    map.GetNextAssoc(pos, key, value);
    EXPECT_TRUE(seen.emplace(key, value).second);
  }
  const std::map<std::u16string, std::u16string> expected = {{u"3001", u"a"}, {u"-1", u"b"}, {u"2147483647", u"c"}};
  EXPECT_EQ(seen, expected);
}

TEST(MapLongToStringTest, NumberKeysVisitTheEntriesInTheOrderOfTheirTexts) {
  CMapLongToString map;
  for (const std::int32_t key : {9, 10, -3, 2001, 100}) map.SetText(key, u"v");
  map.SetText(10, u"ten");
  std::vector<std::int32_t> numbers;
  std::vector<std::u16string> texts;
  for (auto pos = map.GetStartPosition(); pos;) {
    std::int32_t key = 0;
    std::u16string value;
    map.GetNextAssoc(pos, key, value);
    numbers.push_back(key);
    if (key == 10) {
      EXPECT_EQ(value, u"ten");
    }
  }
  for (auto pos = map.GetStartPosition(); pos;) {
    std::u16string key, value;
    map.GetNextAssoc(pos, key, value);
    texts.push_back(key);
  }
  EXPECT_EQ(numbers, (std::vector<std::int32_t>{-3, 10, 100, 2001, 9}));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"-3", u"10", u"100", u"2001", u"9"}));
  ASSERT_NE(map.Find(2001), nullptr);
  EXPECT_EQ(*map.Find(2001), u"v");
  EXPECT_EQ(map.Find(2002), nullptr);
}

}  // namespace
