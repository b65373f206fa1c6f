/*
 * Tests of the CSV tokenizer, of the field readers that share its moving cursor, and of picking a
 * number out of a list by index. The tokenizer cases run a whole line through a loop and compare
 * every field and type, the closing one included. In them 115 goes with fields that open with a
 * quote, 100 with other fields and 110 with the end of the line.
 */
#include "common/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kiv::cmn {
namespace {

using Field = std::pair<std::u16string, int>;

// Every field of line with its type, then the closing type.
std::vector<Field> Tokenize(std::u16string line) {
  // line is taken by value because the tokenizer needs a writable pointer, and the cases' own
  // texts stay as they are.
  std::vector<Field> fields;
  char16_t* cursor = line.data();
  int type = 0;
  // The limit lets a tokenizer that never reports the end fail the comparison instead of hanging
  // the test.
  for (int guard = 0; guard < 100; ++guard) {
    const char16_t* field = csv_gettexttype(&cursor, &type);
    if (field == nullptr) {
      fields.emplace_back(u"<end>", type);
      break;
    }
    // The pair holds its own copy of the field, so the result stays valid after line is gone.
    fields.emplace_back(field, type);
  }
  return fields;
}

struct TokenizeCase {
  const char* name;
  std::u16string line;
  std::vector<Field> expected;
};

// GoogleTest finds this by its name and prints a failing case with it, instead of dumping the
// bytes.
void PrintTo(const TokenizeCase& c, std::ostream* os) { *os << c.name; }

class CsvTokenizer : public ::testing::TestWithParam<TokenizeCase> {};

TEST_P(CsvTokenizer, CutsTheLineAsTheSystemDoes) { EXPECT_EQ(Tokenize(GetParam().line), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvTokenizer,
    ::testing::Values(
        TokenizeCase{"PlainEmptyQuotedThenLineEnd",
                     u"abc,,\"x,\"\"y\"\"\"\r\n",
                     {{u"abc", 100}, {u"", 100}, {u"x,\"y\"", 115}, {u"<end>", 110}}},
        TokenizeCase{"CommaBetweenQuotesOfAPlainFieldCuts",
                     u"a\"b,c\"d,e",
                     {{u"a\"b", 100}, {u"c\"d", 100}, {u"e", 100}, {u"<end>", 110}}},
        TokenizeCase{"TrailingCommaGivesNoEmptyField", u"a,", {{u"a", 100}, {u"<end>", 110}}},
        TokenizeCase{"LoneQuoteIsAnEmptyQuotedField", u"\"", {{u"", 115}, {u"<end>", 110}}},
        TokenizeCase{"UnclosedQuoteRunsToTheEnd", u"\"a,b", {{u"a,b", 115}, {u"<end>", 110}}},
        TokenizeCase{"DoubledQuotesInAPlainField", u"a\"\"b", {{u"a\"b", 100}, {u"<end>", 110}}},
        TokenizeCase{"LineFeedEndsTheLine", u"a\nb", {{u"a", 100}, {u"<end>", 110}}},
        TokenizeCase{"EmptyLine", u"", {{u"<end>", 110}}}),
    [](const ::testing::TestParamInfo<TokenizeCase>& info) { return info.param.name; });

// Each call takes up where the one before left the cursor, so the order of the calls matters. "
// 42" and "-7x" show that a leading space is skipped and that the number ends at the first other
// character.
TEST(CsvFields, TextAndLongForms) {
  std::u16string line = u" 42,abc,-7x";
  char16_t* cursor = line.data();
  EXPECT_EQ(Kiv_CsvGetFldLong(&cursor), 42);
  EXPECT_EQ(std::u16string(Kiv_CsvGetFldText(&cursor)), u"abc");
  EXPECT_EQ(Kiv_CsvGetFldLong(&cursor), -7);
  // The line is used up: from here a number reads as 0 and a text as an empty one, not as null.
  EXPECT_EQ(Kiv_CsvGetFldLong(&cursor), 0);
  const char16_t* none = Kiv_CsvGetFldText(&cursor);
  // A fatal check, because the next line reads through the pointer.
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(*none, 0);

  char16_t* nullCursor = nullptr;
  int type = 0;
  EXPECT_EQ(csv_gettexttype(&nullCursor, &type), nullptr);
  EXPECT_EQ(type, kCsvNoField);
}

// Indexes count from 0. An index past the end, a negative one and a null text all give 0, which a
// caller can't tell from a field holding 0.
TEST(ExtractSubInt, TakesTheIndexedField) {
  EXPECT_EQ(AfxExtractSubInt(u"10,20,30", 1, u','), 20);
  EXPECT_EQ(AfxExtractSubInt(u"10,20,30", 0, u','), 10);
  EXPECT_EQ(AfxExtractSubInt(u"10,20,30", 2, u','), 30);
  EXPECT_EQ(AfxExtractSubInt(u"10,20,30", 3, u','), 0);
  EXPECT_EQ(AfxExtractSubInt(u"10, 2x,30", 1, u','), 2);
  EXPECT_EQ(AfxExtractSubInt(u"1;2", 1, u';'), 2);
  EXPECT_EQ(AfxExtractSubInt(nullptr, 0, u','), 0);
  EXPECT_EQ(AfxExtractSubInt(u"5", -1, u','), 0);
}

}  // namespace
}  // namespace kiv::cmn
