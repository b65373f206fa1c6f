#include "bezel/format_date.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char16_t kEnglishWeeks[] = u"Su,Mo,Tu,We,Th,Fr,Sa";

TEST(FormatDate, TokensAreTriedLongestFirstAndTheRestIsCopied) {
  struct Case {
    int year, month, day, dayOfWeek;
    std::u16string_view weeks;
    std::u16string_view format;
    std::u16string_view expected;
  };
  const Case cases[] = {
      {2026, 1, 5, 1, kEnglishWeeks, u"%YYYY/%MM/%DD(%W)", u"2026/01/05(Mo)"},
      {2026, 1, 5, 1, u"日,月,火,水,木,金,土", u"%YYYY/%MM/%DD(%W)", u"2026/01/05(月)"},
      {2026, 1, 5, 1, kEnglishWeeks, u"%M/%D", u" 1/ 5"},
      {2026, 12, 25, 5, kEnglishWeeks, u"%M/%D", u"12/25"},
      {2026, 1, 5, 1, kEnglishWeeks, u"%YY-%MM", u"26-01"},
      {905, 1, 5, 1, kEnglishWeeks, u"%YYYY", u"0905"},
      {2026, 1, 5, 1, kEnglishWeeks, u"100%%", u"100%%"},
      {2026, 1, 5, 1, kEnglishWeeks, u"%%W", u"%%W"},     // no week name after "%%"
      {2026, 1, 5, 1, kEnglishWeeks, u"%Y%Q%", u"%Y%Q%"},  // no token: copied as it stands
      {2026, 1, 5, 6, u"Su,Mo", u"(%W)", u"()"},           // a missing field is empty
      {2026, 1, 5, 0, u"", u"(%W)", u"()"},
      {2026, 1, 5, 2, u"a,,c", u"(%W)", u"(c)"},
      {2026, 1, 5, 1, u"a,,c", u"(%W)", u"()"},
      {2026, 1, 5, 1, kEnglishWeeks, u"", u""},
  };
  for (const Case& c : cases) {
    std::u16string out = u"<";
    EXPECT_EQ(Bezel_FormatDate(c.year, c.month, c.day, c.dayOfWeek, c.weeks, c.format, out), 1);
    EXPECT_EQ(out, u"<" + std::u16string(c.expected)) << std::string(c.format.begin(), c.format.end());
  }
}

}  // namespace
