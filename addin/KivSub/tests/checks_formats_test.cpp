#include <gtest/gtest.h>

#include <string>

#include "kivsub_fixture.h"

namespace kiv::kivsub::testing {
namespace {

TEST_F(KivSubTest, ChecksGiveZeroForNullAndFollowTheRuntimeRules) {
  struct Case {
    int32_t (*check)(const char16_t*);
    const char16_t* text;
    int32_t expected;
  };
  const Case cases[] = {
      {KivSub_CheckLong, u"", 1},       {KivSub_CheckLong, u" 12", 1},      {KivSub_CheckLong, u"12a", 0},
      {KivSub_CheckLong, nullptr, 0},   {KivSub_CheckDouble, u"-1.5e3", 1}, {KivSub_CheckDouble, u"1.2.3", 0},
      {KivSub_CheckDouble, nullptr, 0}, {KivSub_CheckTime, u"2400", 0},     {KivSub_CheckTime, u"235959", 1},
      {KivSub_CheckTime, u"12345", 0},  {KivSub_CheckTime, nullptr, 0},     {KivSub_CheckDate, u"20240229", 1},
      {KivSub_CheckDate, u"20230229", 0}, {KivSub_CheckDate, u"20231301", 0}, {KivSub_CheckDate, nullptr, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.check(c.text), c.expected) << (c.text ? std::u16string(c.text).size() : 99);
  EXPECT_EQ(KivSub_CheckChar(u"ABC", u"ABC0123"), 1);
  EXPECT_EQ(KivSub_CheckChar(u"ABD", u"ABC0123"), 0);
  EXPECT_EQ(KivSub_CheckChar(u"ABD", u""), 1);
  EXPECT_EQ(KivSub_CheckChar(nullptr, u"A"), 1);
}

TEST_F(KivSubTest, NumberPartsSplitAtTheLastPoint) {
  struct Case {
    const char16_t* text;
    int32_t integerLength, decimalLength, minus;
  };
  for (const Case& c : {Case{u"-123.45", 3, 2, 1}, Case{u"1.2.3", 3, 1, 0}, Case{u"42", 2, 0, 0}, Case{u"", 0, 0, 0}}) {
    EXPECT_EQ(KivSub_GetDoubleIntLen(c.text), c.integerLength);
    EXPECT_EQ(KivSub_GetDoubleDecimalLen(c.text), c.decimalLength);
    EXPECT_EQ(KivSub_GetDoubleMinus(c.text), c.minus);
  }
}

TEST_F(KivSubTest, Formats) {
  EXPECT_EQ(Take(KivSub_FormatComma(u"1234567.891", 2)), u"1,234,567.89");
  EXPECT_EQ(Take(KivSub_FormatComma(u"", 2)), u"");
  EXPECT_EQ(Take(KivSub_FormatComma(u"12x", 2)), u"");
  EXPECT_EQ(Take(KivSub_FormatComma(u"1", -1)), u"");
  MakeFile("C/Kiv/GENEMAN/9/en/APPINI/AppSheet.ini", "[FORMAT]\r\nWEEK=S,M,T,W,T,F,Sa\r\n");
  struct Case {
    const char16_t* text;
    const char16_t* expected;
  };
  for (const Case& c : {Case{u"0930", u"09:30"}, Case{u"093005", u"09:30:05"}, Case{u"20240106", u"2024/01/06(Sa)"},
                        Case{u"202401061230", u"2024/01/06(Sa) 12:30"},
                        Case{u"20240107123059", u"2024/01/07(S) 12:30:59"}, Case{u"2024010612", u""}})
    EXPECT_EQ(Take(KivSub_FormatDate(c.text)), c.expected) << std::u16string(c.text).size();
  for (const Case& c : {Case{u"1234", u"12:34"}, Case{u"123456", u"12:3456"}, Case{u"9", u"9:"}, Case{u"", u""}})
    EXPECT_EQ(Take(KivSub_FormatTime(c.text)), c.expected);
  EXPECT_EQ(KivSub_GetDispLen(u"abｶﾅ漢字"), 8);
  EXPECT_NEAR(KivSub_MM2ColumnWidth(20, 11), (20 / 0.35277777777777775 - 3.75) / 6 * 1.075, 1e-12);
  EXPECT_NEAR(KivSub_MM2ColumnWidth(25.4, 12), 11.959375, 1e-9);
}

TEST_F(KivSubTest, EncryptNeedsThePassPhraseSetting) {
  EXPECT_EQ(Take(KivSub_Encrypt(u"secret")), u"");
  const auto file = MakeFile("protect.ini", "[protect]\npassphrase=Test pass phrase\n");
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::u16string text = Take(KivSub_Encrypt(u"A"));
  EXPECT_EQ(text.size(), 13u);
  EXPECT_EQ(text[0], u'1');
  EXPECT_EQ(Take(KivSub_Encrypt(u"")), u"");
}

}  // namespace
}  // namespace kiv::kivsub::testing
