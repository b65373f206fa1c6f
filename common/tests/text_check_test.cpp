#include "common/text_check.h"

#include <gtest/gtest.h>

#include <string>

namespace kiv::cmn {
namespace {

struct NumberCase {
  const char16_t* text;
  int isLong;
  int isDouble;
};

TEST(NumberChecks, AcceptOnlyWholeNumbersOfTheirGrammar) {
  const NumberCase cases[] = {
      {nullptr, 1, 1},
      {u"", 1, 1},
      {u"12", 1, 1},
      {u"  -12", 1, 1},
      {u"+7", 1, 1},
      {u"12 ", 0, 0},
      {u"99999999999", 1, 1},  // saturates but passes
      {u"-", 0, 0},
      {u" ", 0, 0},
      {u"1.5", 0, 1},
      {u".5", 0, 1},
      {u"5.", 0, 1},
      {u".", 0, 0},
      {u"1e5", 0, 1},
      {u"-1.5E-3", 0, 1},
      {u"1e", 0, 0},
      {u"1e+", 0, 0},
      {u"1.2.3", 0, 0},
      {u"inf", 0, 0},
      {u"nan", 0, 0},
      {u"INFINITY", 0, 0},
      {u"0x1A", 0, 0},
      {u"0x1p3", 0, 0},
      {u"１２", 1, 0},  // the integer parser takes full-width digits as the system's does
  };
  for (const NumberCase& c : cases) {
    const std::u16string shown = c.text != nullptr ? c.text : u"(null)";
    SCOPED_TRACE(std::string(shown.begin(), shown.end()));
    EXPECT_EQ(KivCheck_Long(c.text), c.isLong);
    EXPECT_EQ(KivCheck_Double(c.text), c.isDouble);
  }
}

TEST(CharCheck, EveryCharacterMustBeInTheSet) {
  EXPECT_EQ(KivCheck_Char(u"0123", u"0123456789"), 1);
  EXPECT_EQ(KivCheck_Char(u"01a3", u"0123456789"), 0);
  EXPECT_EQ(KivCheck_Char(u"anything", u""), 1);
  EXPECT_EQ(KivCheck_Char(u"", u"0"), 1);
  EXPECT_EQ(KivCheck_Char(nullptr, u"0"), 1);
  EXPECT_EQ(KivCheck_Code(u"ABC", u"CBA"), 1);
  EXPECT_EQ(KivCheck_Code(u"ABD", u"CBA"), 0);
  EXPECT_EQ(KivCheck_Code(u"ABD", nullptr), 1);
}

TEST(CharCheck, SurrogatePairIsOneCharacter) {
  // U+2000B and U+21000 share no whole character with U+20000, though their units do.
  const std::u16string allowed = u"\U0002000B\U00021000\xDC00";
  EXPECT_EQ(KivCheck_Char(u"\U0002000B", allowed), 1);
  EXPECT_EQ(KivCheck_Char(u"\U00020000", allowed), 0);
}

TEST(DoubleLen, SplitsAtTheLastPoint) {
  std::uint16_t integer = 99, decimals = 99;
  int negative = 0;
  EXPECT_EQ(KivCheck_GetDoubleLen(u"-12.345", &integer, &decimals, &negative), 1);
  EXPECT_EQ(integer, 2);
  EXPECT_EQ(decimals, 3);
  EXPECT_EQ(negative, 1);

  negative = 7;
  EXPECT_EQ(KivCheck_GetDoubleLen(u"1.2.3", &integer, &decimals, &negative), 1);
  EXPECT_EQ(integer, 3);  // "1.2"
  EXPECT_EQ(decimals, 1);
  EXPECT_EQ(negative, 7);  // never cleared

  EXPECT_EQ(KivCheck_GetDoubleLen(u"+123", &integer, &decimals, nullptr), 1);
  EXPECT_EQ(integer, 4);
  EXPECT_EQ(decimals, 0);

  negative = 0;
  EXPECT_EQ(KivCheck_GetDoubleLen(u"-5", nullptr, nullptr, &negative), 1);
  EXPECT_EQ(negative, 0);  // only measured with the integer length
}

TEST(GetChar, TakesOneUnitPerCall) {
  const std::u16string text = u"a\U00020000";
  char16_t out[2] = {u'x', u'x'};
  std::int32_t index = 0;
  std::u16string units;
  while (CString_GetChar(text, out, index) == 1) {
    EXPECT_EQ(out[1], 0);
    units += out[0];
  }
  EXPECT_EQ(units, text);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(out[0], 0);

  index = -1;
  EXPECT_EQ(CString_GetChar(text, out, index), 0);
  EXPECT_EQ(index, -1);
}

}  // namespace
}  // namespace kiv::cmn
