#include "common/number_format.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "test_support.h"

namespace kiv::cmn {
namespace {

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST(FormatComma, ExamplesAndRefusals) {
  std::u16string out = u"unchanged";
  EXPECT_EQ(KivFormat_Comma(out, u"1234567.891", 2), 1);
  EXPECT_EQ(out, u"1,234,567.89");
  EXPECT_EQ(KivFormat_Comma(out, u"-1000", 0), 1);
  EXPECT_EQ(out, u"-1,000");
  EXPECT_EQ(KivFormat_Comma(out, u".5", 2), 1);
  EXPECT_EQ(out, u"0.50");
  EXPECT_EQ(KivFormat_Comma(out, u"999.995", 2), 1);
  EXPECT_EQ(out, u"1,000.00");
  EXPECT_EQ(KivFormat_Comma(out, u"-0.001", 2), 1);
  EXPECT_EQ(out, u"0.00");

  out = u"unchanged";
  for (const char16_t* bad : {u"abc", u"1,000", u"+5", u" 5", u"1.2.3", u"-", u".", u"1e5", u"--1"}) {
    EXPECT_EQ(KivFormat_Comma(out, bad, 2), 0);
    EXPECT_EQ(out, u"unchanged");
  }
  const std::u16string tooLong(1100, u'1');
  EXPECT_EQ(KivFormat_Comma(out, tooLong.c_str(), 0), 0);
  EXPECT_EQ(KivFormat_Comma(out, u"1", 5000), 0);
  EXPECT_EQ(out, u"unchanged");

  EXPECT_EQ(KivFormat_Comma(out, u"", 2), 1);
  EXPECT_EQ(out, u"");
  out = u"x";
  EXPECT_EQ(KivFormat_Comma(out, nullptr, 2), 1);
  EXPECT_EQ(out, u"");
}

// Python's decimal module (half away from zero) is the reference for the rounding.
TEST(FormatComma, RoundsAsPythonDecimalOverRandomValues) {
  const std::string cases = testing::RunPython(R"(
import random
from decimal import Decimal, ROUND_HALF_UP
random.seed(20240615)
digits = '0123456789'
for _ in range(3000):
    ip = ''.join(random.choice(digits) for _ in range(random.randint(0, 13)))
    fp = ''.join(random.choice(digits) for _ in range(random.randint(0, 9)))
    places = random.randint(0, 7)
    if random.random() < 0.3 and len(fp) > places:
        fp = fp[:places] + '5'
    if not ip and not fp:
        ip = '0'
    text = ('-' if random.random() < 0.4 else '') + ip + ('.' + fp if fp or random.random() < 0.2 else '')
    value = Decimal(text).quantize(Decimal(1).scaleb(-places), rounding=ROUND_HALF_UP)
    shown = '{:,.{}f}'.format(value, places)
    if value == 0:
        shown = shown.lstrip('-')
    print(text, places, shown)
)");
  ASSERT_FALSE(cases.empty()) << "python3 did not answer";
  std::istringstream lines(cases);
  std::string text, expected;
  unsigned places = 0;
  int count = 0;
  while (lines >> text >> places >> expected) {
    std::u16string out;
    ASSERT_EQ(KivFormat_Comma(out, Widen(text).c_str(), places), 1) << text;
    EXPECT_EQ(out, Widen(expected)) << text << " with " << places << " decimals";
    ++count;
  }
  EXPECT_EQ(count, 3000);
}

TEST(FormatZeroPad, PadsWithZeros) {
  std::u16string out = u"unchanged";
  EXPECT_EQ(KivFormat_ZeroPad(out, u"42", 5), 1);
  EXPECT_EQ(out, u"00042");
  EXPECT_EQ(KivFormat_ZeroPad(out, u"123456", 5), 1);
  EXPECT_EQ(out, u"123456");
  EXPECT_EQ(KivFormat_ZeroPad(out, u"ab", 0), 1);
  EXPECT_EQ(out, u"ab");
  EXPECT_EQ(KivFormat_ZeroPad(out, u"", 3), 1);
  EXPECT_EQ(out, u"000");
  EXPECT_EQ(KivFormat_ZeroPad(out, u"42", -1), 0);
  EXPECT_EQ(out, u"000");
}

TEST(FormatZeroCut, CutsLeadingZerosAndFillsDecimals) {
  struct Case {
    const char16_t* number;
    std::int32_t decimals;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"000123", 0, u"123"}, {u"000", 0, u"0"},     {u"00.5", 2, u"0.50"},      {u"7", 2, u"7.00"},
      {u"1.2345", 2, u"1.2345"}, {u"0.5", 0, u"0.5"}, {u"-007", 0, u"-007"},      {u"", 0, u""},
      {u"0", 1, u"0.0"},      {u"12.", 3, u"12.000"}, {u"1.2.3", 2, u"1.2.30"}, {u"005", -3, u"5"},
  };
  for (const Case& c : cases) {
    std::u16string out = u"x";
    EXPECT_EQ(KivFormat_ZeroCut(out, c.number, c.decimals), 1);
    EXPECT_EQ(out, c.expected) << std::string(c.number, c.number + std::char_traits<char16_t>::length(c.number));
  }
}

}  // namespace
}  // namespace kiv::cmn
