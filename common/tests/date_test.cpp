/*
 * Checks calendar helpers that hold a date as the decimal number yyyymmdd or as its digits in
 * text. Day numbers and validity are compared with std::chrono over long ranges; day arithmetic,
 * formatting and completion of short entries use hand-worked cases. Two tests change state that
 * outlives a call: one replaces the week names and puts the Japanese ones back, the other sets the
 * local clock that the relative entries count from.
 */
#include "common/date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/clock/clock.h"

namespace kiv::cmn {
namespace {

// Fills from the right over a text of zeros, so early years keep their leading zeros: 10101 at
// width 8 becomes 00010101. Digits beyond the width are dropped.
std::u16string Digits(long value, int width) {
  std::u16string text(static_cast<std::size_t>(width), u'0');
  for (int i = width - 1; i >= 0 && value > 0; --i, value /= 10) text[static_cast<std::size_t>(i)] = static_cast<char16_t>(u'0' + value % 10);
  return text;
}

TEST(DayNumber, KnownDays) {
  EXPECT_EQ(KivDate_DateToJulius(20000101), 2451545);
  // Adding one makes remainder 0 a Sunday: 2451546 % 7 = 6.
  EXPECT_EQ((KivDate_DateToJulius(20000101) + 1) % 7, 6);  // a Saturday
  EXPECT_EQ(KivDate_JuliusToDate(2451545), 20000101);
  EXPECT_EQ(KivDate_DateToJulius(0), 0);
}

// std::chrono's civil calendar is the independent reference for every day of years 1 to 9999.
TEST(DayNumber, RoundTripsEveryDayAgainstChrono) {
  using namespace std::chrono;
  // Shifts chrono's day count to Julian day numbers: 2000-01-01 is day 10957 since 1970, and 10957
  // + 2440588 = 2451545.
  constexpr int kJulianDayOf1970 = 2440588;
  const sys_days first = year_month_day{year{1}, January, day{1}};
  const sys_days last = year_month_day{year{9999}, December, day{31}};
  int failures = 0;
  for (sys_days d = first; d <= last; d += days{1}) {
    const year_month_day ymd{d};
    const auto packed = static_cast<std::int32_t>(int{ymd.year()} * 10000 + unsigned{ymd.month()} * 100 + unsigned{ymd.day()});
    const auto expected = static_cast<std::int32_t>(d.time_since_epoch().count() + kJulianDayOf1970);
    const bool ok = KivDate_DateToJulius(packed) == expected && KivDate_JuliusToDate(expected) == packed &&
                    KivDate_CheckDate(Digits(packed, 8)) == 1;
    // Counts each failing day but prints just the first ten.
    if (!ok && ++failures <= 10) ADD_FAILURE() << packed;
  }
  EXPECT_EQ(failures, 0);
}

TEST(CheckDate, AcceptsExactlyTheCalendarDates) {
  using namespace std::chrono;
  int failures = 0;
  // Beyond 2100 the years go in steps of 7, which shares no factor with 400, so they still meet
  // every position of the leap-year cycle.
  for (int y = 1; y <= 9999; y += (y < 2100 ? 1 : 7)) {
    for (unsigned m = 0; m <= 13; ++m) {
      for (unsigned d = 0; d <= 32; ++d) {
        const bool valid = year_month_day{year{y}, month{m}, day{d}}.ok();
        const std::u16string text = Digits(y * 10000L + m * 100 + d, 8);
        if ((KivDate_CheckDate(text) == 1) != valid && ++failures <= 10) ADD_FAILURE() << y << '/' << m << '/' << d;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(CheckDate, EdgeCases) {
  EXPECT_EQ(KivDate_CheckDate(u"20000229"), 1);
  EXPECT_EQ(KivDate_CheckDate(u"19000229"), 0);
  EXPECT_EQ(KivDate_CheckDate(u"20230229"), 0);
  EXPECT_EQ(KivDate_CheckDate(u"2024-01-31"), 0);
  // Eight characters long, so the length alone does not reject it; the hyphen must.
  EXPECT_EQ(KivDate_CheckDate(u"2024-131"), 0);
  EXPECT_EQ(KivDate_CheckDate(u"00000000"), 0);
  EXPECT_EQ(KivDate_CheckDate(u"2024013"), 0);
  EXPECT_EQ(KivDate_CheckDate(u""), 0);
}

TEST(CheckTime, DigitsAndRanges) {
  for (const char16_t* good : {u"0000", u"2359", u"235959", u"000000"}) EXPECT_EQ(KivDate_CheckTime(good), 1);
  // Four or six ASCII digits are needed: a blank, a sign or full-width digits fail even at the
  // right length.
  for (const char16_t* bad : {u"2400", u"1260", u"12:3", u"12345", u"235960", u"", u"1 30", u"+130", u"１２３４"}) {
    EXPECT_EQ(KivDate_CheckTime(bad), 0);
  }
}

TEST(AddDays, CrossesMonthsBothWays) {
  std::u16string out = u"unchanged";
  EXPECT_EQ(KivDate_Add(u"20240228", u"2", out), 1);
  EXPECT_EQ(out, u"20240301");
  EXPECT_EQ(KivDate_Add(u"20240301", u"-1", out), 1);
  EXPECT_EQ(out, u"20240229");
  EXPECT_EQ(KivDate_Add(u"00010102", u"-1", out), 1);
  EXPECT_EQ(out, u"00010101");
  // The count is read up to the first character that is not a digit, so 1x adds one day.
  EXPECT_EQ(KivDate_Add(u"20241231", u"1x", out), 1);
  EXPECT_EQ(out, u"20250101");
  out = u"unchanged";
  EXPECT_EQ(KivDate_Add(u"20240230", u"1", out), 0);
  EXPECT_EQ(out, u"unchanged");
}

TEST(FormatDate, Tokens) {
  struct Case {
    const char16_t* source;
    const char16_t* pattern;
    const char16_t* expected;
  };
  // %M is the month and %MM the minutes; lower-case %m and %d pad with a blank. Twelve digits give
  // seconds of 00, and unknown or unfillable tokens stay as written. A source without a usable
  // date gives an empty text, yet the result is still 1.
  const Case cases[] = {
      {u"20240131", u"%Y/%M/%D(%w)", u"2024/01/31(水)"},
      {u"20240105", u"%m/%d", u" 1/ 5"},
      {u"20240105", u"%y-%M", u"24-01"},
      {u"20240105", u"100%%", u"100%%"},
      {u"1230", u"%HH:%MM", u"12:30"},
      {u"123059", u"%HH:%MM:%SS", u"12:30:59"},
      {u"20240131235958", u"%Y%M%D %HH%MM%SS", u"20240131 235958"},
      {u"202401312359", u"%D.%M %HH:%MM:%SS", u"31.01 23:59:00"},
      {u"20240131", u"%H %S %x %", u"%H %S %x %"},
      {u"2024013112", u"%Y", u""},  // no defined date
      {u"00000000", u"%Y", u""},    // date 0
      {u"20240101", u"", u""},
  };
  for (const Case& c : cases) {
    std::u16string out = u"stale";
    EXPECT_EQ(KivDate_Format(c.source, c.pattern, out), 1);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(FormatDate, WeekNamesCanBeReplaced) {
  KivDate_SetWeek(u"Sun,Mon,Tue");
  std::u16string sunday, wednesday;
  KivDate_Format(u"20240107", u"%w", sunday);
  KivDate_Format(u"20240110", u"[%w]", wednesday);
  // The names stay in force between calls, and the Tokens test needs 水 for a Wednesday. With three
  // names set, Wednesday (index 3, Sunday being 0) has none and prints as nothing.
  KivDate_SetWeek(u"日,月,火,水,木,金,土");
  EXPECT_EQ(sunday, u"Sun");
  EXPECT_EQ(wednesday, u"[]");
}

TEST(PadDate, CompletesShortEntriesRelativeToToday) {
  ASSERT_TRUE(kiv::clock::SetLocalStart("2024-06-15T10:00:00"));
  EXPECT_EQ(KivDate_GetToday(), 20240615);
  struct Case {
    const char16_t* text;
    const char16_t* expected;
    int result;
  };
  // One or two digits are days from today: 15 June + 20 = 5 July. Four digits are month and day on
  // their next occurrence, today included, so 0615 stays in 2024 and 0614 moves to 2025. Refused
  // entries come back as typed with result 0.
  const Case cases[] = {
      {u"3", u"20240618", 1},       {u"-12", u"20240603", 1},     {u"-1", u"20240614", 1},
      {u"20", u"20240705", 1},      {u"0101", u"20250101", 1},    {u"0615", u"20240615", 1},
      {u"0614", u"20250614", 1},    {u"1231", u"20241231", 1},    {u"240101", u"20240101", 1},
      {u"20240230", u"20240230", 1}, {u"2024061", u"2024061", 0}, {u"123", u"123", 0},
      {u"", u"", 0},                {u"12345", u"12345", 0},      {u"202406150", u"202406150", 0},
  };
  for (const Case& c : cases) {
    std::u16string out = u"stale";
    EXPECT_EQ(KivDate_Pad(out, c.text), c.result);
    EXPECT_EQ(out, c.expected);
  }
}

}  // namespace
}  // namespace kiv::cmn
