#include "common/display_width.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

namespace kiv::cmn {
namespace {

TEST(DisplayWidth, CountsHalfWidthOneAndEverythingElseTwo) {
  EXPECT_EQ(Kiv_GetDispLen(u""), 0);
  EXPECT_EQ(Kiv_GetDispLen(u"AB漢"), 4);
  EXPECT_EQ(Kiv_GetDispLen(u"ｱｲｳ"), 3);     // half-width katakana
  EXPECT_EQ(Kiv_GetDispLen(u"アイ１"), 6);  // kana and full-width forms
  EXPECT_EQ(Kiv_GetDispLen(u"\U00020B9F"), 2);  // one supplementary kanji, not two characters
  EXPECT_EQ(Kiv_GetDispLen(u"a\xD800"), 3);     // a lone surrogate is a character of its own
}

// Python's unicodedata is the reference for every BMP code point.
TEST(DisplayWidth, AgreesWithPythonEastAsianWidthOverTheBmp) {
  const std::string reference = testing::RunPython(
      "import sys, unicodedata\n"
      "sys.stdout.write(''.join('1' if unicodedata.east_asian_width(chr(c)) in ('Na', 'H') else '2'"
      " for c in range(0x10000)))\n");
  ASSERT_EQ(reference.size(), 0x10000u) << "python3 did not answer";
  int mismatches = 0;
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    const int expected = reference[cp] - '0';
    const int actual = Kiv_GetDispLen(std::u16string(1, static_cast<char16_t>(cp)));
    if (actual != expected && ++mismatches <= 10) ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp) << ": " << actual;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace kiv::cmn
