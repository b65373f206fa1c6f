#include "common/text_compare.h"

#include <gtest/gtest.h>

namespace kiv::cmn {
namespace {

using Compare = int (*)(const char16_t*, const char16_t*);

struct CompareCase {
  const char* name;
  Compare compare;
  const char16_t* text;
  const char16_t* affix;
  int expected;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class AffixCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(AffixCompare, GivesTheDocumentedResult) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(c.compare(c.text, c.affix), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AffixCompare,
    ::testing::Values(
        CompareCase{"PrefixMatches", _tcslcmp, u"KivMenu.exe", u"Kiv", 0},
        CompareCase{"PrefixIsCaseSensitive", _tcslcmp, u"KivMenu.exe", u"kiv", -1},
        CompareCase{"PrefixOrdersLikeTheHead", _tcslcmp, u"Kiv", u"Kiu", 1},
        CompareCase{"PrefixLongerThanText", _tcslcmp, u"Ki", u"Kiv", 1},
        CompareCase{"PrefixNullText", _tcslcmp, nullptr, u"a", -1},
        CompareCase{"PrefixNullPrefix", _tcslcmp, u"a", nullptr, -1},
        CompareCase{"PrefixEmpty", _tcslcmp, u"abc", u"", 0},
        CompareCase{"PrefixIgnoringCase", _tcslicmp, u"KivMenu.exe", u"kIV", 0},
        CompareCase{"PrefixIgnoringCaseDiffers", _tcslicmp, u"abc", u"abd", -1},
        CompareCase{"PrefixIgnoringCaseShortText", _tcslicmp, u"a", u"AB", 1},
        CompareCase{"PrefixIgnoringCaseNull", _tcslicmp, nullptr, nullptr, -1},
        CompareCase{"SuffixMatches", _tcsrcmp, u"data.ini", u".ini", 0},
        CompareCase{"SuffixShorterText", _tcsrcmp, u"ini", u".ini", 1},
        CompareCase{"SuffixSmallerCharacter", _tcsrcmp, u"data.INI", u".ini", -1},
        CompareCase{"SuffixLargerCharacter", _tcsrcmp, u"data.ini", u".INI", 1},
        CompareCase{"SuffixEmpty", _tcsrcmp, u"data.ini", u"", 0},
        CompareCase{"SuffixNull", _tcsrcmp, u"data.ini", nullptr, -1},
        CompareCase{"SuffixIgnoringCaseUpperExtension", _tcsricmp, u"SETUP.INI", u".ini", 0},
        CompareCase{"SuffixIgnoringCaseDiffers", _tcsricmp, u"setup.ini", u".inf", 1},
        CompareCase{"SuffixIgnoringCaseShortText", _tcsricmp, u"x", u".ini", 1},
        CompareCase{"SuffixIgnoringCaseNull", _tcsricmp, nullptr, u".ini", -1}),
    [](const ::testing::TestParamInfo<CompareCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kiv::cmn
