#include "platform/text/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace kiv::text;

struct Utf8Case {
  std::string bytes;
  std::u16string expected;
};

// One U+FFFD per maximal ill-formed subpart, as the Unicode standard recommends and Windows and
// Python's errors="replace" do: a broken sequence never eats the byte that broke it.
TEST(Utf8, IllFormedInputBecomesReplacementPerSubpart) {
  const std::vector<Utf8Case> cases = {
      {"a\xC3\xA9z", u"a\u00E9z"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // surrogate pair
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong slash
      {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},  // overlong, three bytes
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE6\x97", u"\uFFFD"},                  // cut at the end
      {"\xE6\x97\"x", u"\uFFFD\"x"},            // cut by a quote, which survives
      {"\x80\xBF", u"\uFFFD\uFFFD"},            // stray continuation bytes
      {"\xFE\xFF", u"\uFFFD\uFFFD"},
  };
  for (const Utf8Case& c : cases) {
    bool lossy = false;
    EXPECT_EQ(Utf8ToUtf16(c.bytes, &lossy), c.expected) << c.bytes;
    EXPECT_EQ(lossy, c.expected.find(u'\uFFFD') != std::u16string::npos) << c.bytes;
  }
}

TEST(Utf8, Utf16RoundTripAndLoneSurrogates) {
  const std::u16string text = u"x\u00E9\u65E5\U0001F600\uFFFF";
  bool lossy = true;
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text, &lossy)), text);
  EXPECT_FALSE(lossy);
  EXPECT_EQ(Utf16ToUtf8(u"\xD83Dz\xDE00", &lossy), "\xEF\xBF\xBDz\xEF\xBF\xBD");
  EXPECT_TRUE(lossy);
  EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));
}

TEST(Text, WhiteSpaceSet) {
  for (char16_t c : {u'\t', u'\n', u'\v', u'\f', u'\r', u' ', u'\u00A0', u'\u2003', u'\u3000'}) {
    EXPECT_TRUE(IsSpace(c)) << static_cast<int>(c);
  }
  for (char16_t c : {u'\0', u'\x1F', u'a', u'\u200B', u'\uFEFF', u'\u30FB', u'\xD800'}) {
    EXPECT_FALSE(IsSpace(c)) << static_cast<int>(c);
  }
}

struct ParseCase {
  std::u16string text;
  int base;
  std::int64_t value;  // ParseLong
  std::uint32_t unsignedValue;  // ParseULong
  std::size_t end;
};

TEST(Text, ParseLongAndULongFollowWindowsLong) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::vector<ParseCase> cases = {
      {u"  \t-42xyz", 10, -42, 0xFFFFFFD6u, 6},
      {u"+7", 10, 7, 7, 2},
      {u"\u300012", 10, 12, 12, 3},  // ideographic space is leading white space
      {u"\uFF11\uFF12", 10, 12, 12, 2},  // full-width digits count as digits
      {u"2147483647", 10, kMax, 2147483647u, 10},
      {u"2147483648", 10, kMax, 2147483648u, 10},
      {u"-2147483648", 10, kMin, 2147483648u, 11},
      {u"-2147483649", 10, kMin, 2147483647u, 11},
      {u"4294967295", 10, kMax, 0xFFFFFFFFu, 10},
      {u"4294967296", 10, kMax, 0xFFFFFFFFu, 10},
      {u"-4294967296", 10, kMin, 0xFFFFFFFFu, 11},
      {u"99999999999999999999999", 10, kMax, 0xFFFFFFFFu, 23},
      {u"-1", 10, -1, 0xFFFFFFFFu, 2},
      {u"0x1F", 0, 31, 31, 4},
      {u"0X1f", 16, 31, 31, 4},
      {u"1f", 16, 31, 31, 2},
      {u"0xg", 16, 0, 0, 1},  // the 0 is the number; x is not a prefix without a digit
      {u"0x1F", 10, 0, 0, 1},
      {u"017", 0, 15, 15, 3},
      {u"019", 0, 1, 1, 2},
      {u"0", 0, 0, 0, 1},
      {u"-0x80000000", 0, kMin, 0x80000000u, 11},
      {u"zz", 36, 1295, 1295, 2},
      {u"", 10, 0, 0, 0},
      {u"   ", 10, 0, 0, 0},
      {u"-", 10, 0, 0, 0},
      {u"+ 1", 10, 0, 0, 0},
      {u"12", 1, 0, 0, 0},  // invalid base
      {u"12", 37, 0, 0, 0},
  };
  for (const ParseCase& c : cases) {
    std::size_t end = 99;
    EXPECT_EQ(ParseLong(c.text, &end, c.base), c.value) << Utf16ToUtf8(c.text) << " base " << c.base;
    EXPECT_EQ(end, c.end) << Utf16ToUtf8(c.text);
    end = 99;
    EXPECT_EQ(ParseULong(c.text, &end, c.base), c.unsignedValue) << Utf16ToUtf8(c.text) << " base " << c.base;
    EXPECT_EQ(end, c.end) << Utf16ToUtf8(c.text);
  }
  EXPECT_EQ(ParseLong(u"123"), 123);  // default base 10, no end wanted
}

TEST(Text, CaseFoldingOfNames) {
  EXPECT_EQ(ToUpper(u"abc_xyz \u00E0\u00FE\u00F7\u00FF \u03B1\u03C2\u03C9 \u0430\u044F\u0451 \u2170 \uFF41\uFF5A \u3042"),
            u"ABC_XYZ \u00C0\u00DE\u00F7\u0178 \u0391\u03A3\u03A9 \u0410\u042F\u0401 \u2160 \uFF21\uFF3A \u3042");
  EXPECT_EQ(ToLower(u"ABC_XYZ \u00C0\u00DE\u00D7\u0178 \u0391\u03A3\u03A9 \u0410\u042F\u0401 \u2160 \uFF21\uFF3A"),
            u"abc_xyz \u00E0\u00FE\u00D7\u00FF \u03B1\u03C3\u03C9 \u0430\u044F\u0451 \u2170 \uFF41\uFF5A");
  EXPECT_EQ(ToUpper(u'\u00B5'), u'\u00B5');  // micro sign has no simple upper case in this set
  EXPECT_EQ(ToUpper(u'\u00DF'), u'\u00DF');  // sharp s: no one-to-one upper case
}

struct CompareCase {
  std::u16string a;
  std::u16string b;
  int expected;
};

TEST(Text, CompareNoCaseIsOrdinalOnUpperCase) {
  const std::vector<CompareCase> cases = {
      {u"Section", u"SECTION", 0},
      {u"\uFF41bc", u"\uFF21BC", 0},  // full-width
      {u"a", u"b", -1},
      {u"abc", u"ab", 1},
      {u"", u"", 0},
      {u"a_", u"aB", 1},  // '_' (0x5F) sorts after 'B' (0x42) once upper-cased
      {u"\u3042", u"A", 1},
      {u"\u03C2", u"\u03C3", 0},  // both sigmas upper-case to SIGMA
  };
  for (const CompareCase& c : cases) {
    EXPECT_EQ(CompareNoCase(c.a, c.b), c.expected) << Utf16ToUtf8(c.a) << " / " << Utf16ToUtf8(c.b);
    EXPECT_EQ(CompareNoCase(c.b, c.a), -c.expected);
    EXPECT_EQ(EqualsNoCase(c.a, c.b), c.expected == 0);
  }
}

}  // namespace
