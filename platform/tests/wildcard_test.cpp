#include "platform/files/wildcard.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

struct WildcardCase {
  std::u16string_view pattern;
  std::u16string_view name;
  bool matches;
};

// Results as FindFirstFile gives them on Windows for these names.
constexpr std::array<WildcardCase, 41> kCases{{
    {u"*", u"a.txt", true},
    {u"*", u".", true},
    {u"*.*", u"noext", true},
    {u"*.*", u"a.b.c", true},
    {u"*.*", u".profile", true},
    {u"*.*", u"..", true},
    {u"*.", u"noext", true},
    {u"*.", u"a.txt", false},
    {u"*.", u".x", false},
    {u"*.", u".", true},
    {u"*.txt", u"A.TXT", true},
    {u"*.txt", u"a.b.txt", true},
    {u"*.txt", u"a.txt.bak", false},
    {u"*.txt", u"atxt", false},
    {u"*.txt", u".txt", true},
    {u"*.TxT", u"report.txt", true},
    {u"a*", u"A", true},
    {u"a*", u"ba", false},
    {u"*a*b", u"xaxb", true},
    {u"*a*b", u"xaxbx", false},
    {u"a?c", u"abc", true},
    {u"a?c", u"ac", false},
    {u"a?c", u"a.c", false},
    {u"file?.txt", u"file1.txt", true},
    {u"file?.txt", u"file.txt", true},  // '?' before a dot may match nothing
    {u"file?.txt", u"file12.txt", false},
    {u"???", u"ab", true},
    {u"???", u"abcd", false},
    {u"???.*", u"ab.c", true},
    {u"a?", u"a", true},
    {u"abc.", u"abc", true},
    {u"abc.", u"abcd", false},
    {u"abc.*", u"abc", true},
    {u"abc.*", u"abc.d", true},
    {u"exact.ini", u"EXACT.INI", true},
    {u"exact.ini", u"exact.ini2", false},
    {u"*1*.*", u"v1.0.dat", true},
    {u"*.d?t", u"x.dat", true},
    {u"*.d?t", u"x.dt", false},  // inside a name '?' needs a character
    {u"\u30C7*.txt", u"\u30C7\u30FC\u30BF.TXT", true},
    {u"", u"a", false},
}};

TEST(Wildcard, MatchesAsWindows) {
  for (const auto& c : kCases)
    EXPECT_EQ(kiv::wildcard::Match(c.pattern, c.name), c.matches)
        << std::string(c.pattern.begin(), c.pattern.end()) << " ~ " << std::string(c.name.begin(), c.name.end());
}

TEST(Wildcard, HasWildcards) {
  EXPECT_TRUE(kiv::wildcard::HasWildcards(u"*.txt"));
  EXPECT_TRUE(kiv::wildcard::HasWildcards(u"a?"));
  EXPECT_FALSE(kiv::wildcard::HasWildcards(u"a.txt"));
}

}  // namespace
