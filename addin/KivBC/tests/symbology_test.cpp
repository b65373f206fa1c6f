// Symbology names, the data each row takes, the printed text, and width lists.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "symbology.h"
#include "width_list.h"

namespace kiv::kivbc {
namespace {

TEST(FindSymbology, NamesAliasesAndCodabarByPart) {
  const struct {
    std::u16string name;
    int row;
  } cases[] = {
      {u"EAN13", 5},         {u"jan13", 5},         {u"JAN/EAN13", 5},  {u"jan13/ean13", 5},
      {u"EAN-13", -1},       {u"code128", 1},       {u"Code128-2 CD", 2}, {u"code128-2", 2},
      {u"msicd", 11},        {u"MSI", 10},          {u"korean35", 16},  {u"Korean 3of5", 16},
      {u"nw7", 9},           {u"my NW-7 label", 9}, {u"xCodaBarx", 9},  {u"理論値", 0},
      {u"理論", -1},          {u"", -1},             {u"Code 39", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(FindSymbology(c.name), c.row) << std::string(c.name.begin(), c.name.end());
}

struct EncodeCase {
  int row;
  std::string data;
  std::optional<std::string> text;  // none: refused
};

TEST(EncodeSymbology, PrintedTextAndRefusals) {
  const EncodeCase cases[] = {
      {3, "AB1", "*AB1*"},
      {3, "ab1", std::nullopt},  // Code 39 takes upper case only
      {1, "a b~", "a b~"},
      {1, "caf\xE9", std::nullopt},
      {5, "400638133393", "4006381333931"},
      {5, "4006381333930", "4006381333931"},  // the check digit is recomputed
      {5, "40063813339310", std::nullopt},    // longer than symbol and check digit
      {5, "123", "0000000001236"},
      {4, "12345670", "12345670"},
      {4, "123456701", std::nullopt},
      {6, "01234567890", "0012345678905"},
      {6, "0123456789012", std::nullopt},
      {7, "123456", "01234565"},
      {7, "12345650", std::nullopt},
      {8, "123", "0123"},  // the zero that evens ITF out is printed
      {8, "1234", "1234"},
      {9, "A123B", "A123B"},
      {9, "A123", std::nullopt},  // a start letter without a stop letter
      {9, "123", "123"},
      {16, std::string(57, '1'), std::string(57, '1')},
      {16, std::string(58, '1'), std::nullopt},
      {1, std::string(128, 'x'), std::string(128, 'x')},
      {1, std::string(129, 'x'), std::nullopt},
      {3, "", std::nullopt},  // GNU barcode draws nothing for no data
      {kWidthListRow, "2,1,1,2", ""},
      {kWidthListRow, "", std::nullopt},  // no bars
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " \"" << c.data << '"');
    const auto encoding = EncodeSymbology(c.row, c.data);
    ASSERT_EQ(encoding.has_value(), c.text.has_value());
    if (!encoding) continue;
    EXPECT_EQ(encoding->text, *c.text);
    EXPECT_FALSE(encoding->widths.empty());
  }
}

// Every row but the width list turns accepted data into widths of 1 to 9 modules that begin and
// end with a bar.
TEST(EncodeSymbology, EveryRowDrawsWholeElements) {
  const char* samples[] = {"", "Hello 128", "Hello 128", "CODE-39", "1234567", "123456789012", "12345678901",
                           "123456", "123456", "A40156B", "80523", "80523", "CODE 93", "CODE 93",
                           "1234", "1234", "1234"};
  for (int row = 1; row <= 16; ++row) {
    SCOPED_TRACE(row);
    const auto encoding = EncodeSymbology(row, samples[row]);
    ASSERT_TRUE(encoding);
    EXPECT_EQ(encoding->widths.size() % 2, 1u);
    for (std::uint8_t width : encoding->widths) EXPECT_TRUE(width >= 1 && width <= 9);
  }
}

TEST(ParseWidthList, NumbersCommasTabsAndTheEnd) {
  const struct {
    std::string text;
    std::optional<Widths> widths;
  } cases[] = {
      {"2,1,1,2", Widths{2, 1, 1, 2}},
      {"2\t1,3", Widths{2, 1, 3}},
      {"1, 2 ,x3", Widths{1, 2, 3}},  // other characters are skipped
      {"2,1,,3", Widths{2, 1}},       // an empty number is 0: the list ends there
      {"2,0,3", Widths{2}},
      {"4,1,", Widths{4, 1}},
      {"99,007", Widths{99, 7}},
      {"", Widths{}},
      {"2,100", std::nullopt},  // wider than a list may draw
      {std::string(60, '9'), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseWidthList(c.text), c.widths) << '"' << c.text << '"';
}

}  // namespace
}  // namespace kiv::kivbc
