// The library's own encoders against the symbol tables, GNU barcode and zint.
#include <barcode.h>
#include <gtest/gtest.h>
#include <zint.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "code128.h"
#include "gnu_barcode.h"
#include "korean35.h"
#include "two_of_five.h"

namespace kiv::kivbc {
namespace {

struct Code128Case {
  const char* text;
  int variant;
  std::vector<int> values;
};

TEST(Code128, ValuesFollowTheSetRules) {
  const Code128Case cases[] = {
      // An odd run of four or more digits: variant 0 sets its first digit in B, variant 1 its last.
      {"A12345", 0, {104, 33, 17, 99, 23, 45, 64, 106}},
      {"A12345", 1, {104, 33, 99, 12, 34, 100, 21, 0, 106}},
      // Four digits after letters switch to C, three do not.
      {"AB1234", 0, {104, 33, 34, 99, 12, 34, 102, 106}},
      {"AB123", 0, {104, 33, 34, 17, 18, 19, 11, 106}},
      // Exactly two digits, or four leading digits, start in C; three digits start in B.
      {"12", 0, {105, 12, 14, 106}},
      {"123", 0, {104, 17, 18, 19, 8, 106}},
      {"1234a", 0, {105, 12, 34, 100, 65, 24, 106}},
      // A control character first needs A; a lower-case letter with another control character
      // after it is shifted, not switched to.
      {"\x01" "a\x02", 0, {103, 65, 98, 65, 66, 102, 106}},
  };
  for (const Code128Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" variant " << c.variant);
    EXPECT_EQ(MakeCode128Values(c.text, c.variant), c.values);
  }
}

std::string GnuCode128(const std::string& text) {
  auto symbol = EncodeWithGnuBarcode(BARCODE_128, text);
  return symbol ? symbol->widths : std::string("refused");
}

// Variant 0 is GNU barcode's own rule set: on printable ASCII the two draw the same symbol.
TEST(Code128, Variant0DrawsWhatGnuBarcodeDraws) {
  std::mt19937 random(20240601);
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const bool digitRuns = random() % 2 == 0;
    for (std::size_t i = 0, length = 1 + random() % 40; i < length; ++i)
      text += digitRuns && random() % 3 != 0 ? static_cast<char>('0' + random() % 10) : static_cast<char>(32 + random() % 95);
    ASSERT_EQ(EncodeCode128(text, 0), GnuCode128(text)) << '"' << text << '"';
  }
}

TEST(Code128, VariantsDifferOnlyInOddDigitRuns) {
  for (const char* text : {"A1234", "123456", "A123456B", "12"}) EXPECT_EQ(EncodeCode128(text, 1), EncodeCode128(text, 0)) << text;
  EXPECT_NE(EncodeCode128("A12345", 1), EncodeCode128("A12345", 0));
}

// zint's row of modules as runs: 'N' for a one-module element, 'W' for a wider one.
std::string ZintPattern(int symbology, const std::string& digits) {
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
  symbol->symbology = symbology;
  if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(digits.data()), static_cast<int>(digits.size())) >= 5)
    return "refused";
  const auto module = [&](int x) { return (symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1; };
  std::string pattern;
  for (int x = 0; x < symbol->width;) {
    int end = x;
    while (end < symbol->width && module(end) == module(x)) ++end;
    pattern += end - x == 1 ? 'N' : 'W';
    x = end;
  }
  return pattern;
}

std::string Pattern(const std::string& widths) {
  std::string pattern;
  for (char c : widths) pattern += c == '1' ? 'N' : 'W';
  return pattern;
}

TEST(TwoOfFive, IataAndIndustrialMatchZintElementForElement) {
  EXPECT_EQ(EncodeIata25("0"), "111" "1" "111121211" "1" "211");
  std::mt19937 random(7);
  for (int n = 0; n < 50; ++n) {
    std::string digits;
    for (std::size_t i = 0, length = 1 + random() % 30; i < length; ++i) digits += static_cast<char>('0' + random() % 10);
    SCOPED_TRACE(digits);
    EXPECT_EQ(Pattern(EncodeIata25(digits)), ZintPattern(BARCODE_C25IATA, digits));
    EXPECT_EQ(Pattern(EncodeIndustrial25(digits)), ZintPattern(BARCODE_C25IND, digits));
  }
}

TEST(Korean35, SymbolStartsWithItsFirstBarAndHoldsAtMost57Digits) {
  // Digit 1 is 0000001001001001: its six leading blank modules are not drawn.
  EXPECT_EQ(EncodeKorean35("1"), "1212121");
  // Two blank modules join digits: 0 ends in a bar, 8 begins with one.
  EXPECT_EQ(EncodeKorean35("08"), "1212181" "2" "1512151");
  EXPECT_TRUE(EncodeKorean35(std::string(kKorean35MaxDigits, '9')));
  EXPECT_FALSE(EncodeKorean35(std::string(kKorean35MaxDigits + 1, '9')));
}

struct GnuCase {
  int flags;
  const char* data;
  const char* printed;
  std::size_t elements;
};

// Guard bars come back as plain widths, so bars and spaces alternate; the EAN/UPC digits are
// the ones printed under the symbol.
TEST(GnuBarcode, ElementsAreDigitsAndEanDigitsAreThePrintedOnes) {
  const GnuCase cases[] = {
      {BARCODE_EAN, "400638133393", "4006381333931", 59},
      {BARCODE_EAN, "1234567", "12345670", 43},
      {BARCODE_UPC, "01234567890", "012345678905", 59},
      {BARCODE_UPC, "123456", "01234565", 33},
      {BARCODE_39 | BARCODE_NO_CHECKSUM, "AB1", "AB1", 49},
  };
  for (const GnuCase& c : cases) {
    SCOPED_TRACE(c.data);
    auto symbol = EncodeWithGnuBarcode(c.flags, c.data);
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->printed, c.printed);
    EXPECT_EQ(symbol->widths.size(), c.elements);
    EXPECT_EQ(symbol->widths.find_first_not_of("123456789"), std::string::npos) << symbol->widths;
  }
  EXPECT_FALSE(EncodeWithGnuBarcode(BARCODE_EAN, ""));
  EXPECT_FALSE(EncodeWithGnuBarcode(BARCODE_CBR | BARCODE_NO_CHECKSUM, "1A2"));
}

}  // namespace
}  // namespace kiv::kivbc
