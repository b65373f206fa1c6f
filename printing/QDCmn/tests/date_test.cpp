#include <chrono>
#include <string>

#include "platform/codepage/format.h"
#include "qdcmn_fixture.h"

namespace {

using namespace std::chrono;

std::u16string Yyyymmdd(year_month_day d) {
  return kiv::text::Format(u"%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                           static_cast<unsigned>(d.day()));
}

// Every day of 1900-2100: valid, its weekday, and the next day, against the standard calendar.
TEST_F(QdcmnTest, EveryDayOfTwoCenturiesMatchesTheCalendar) {
  char16_t next[16];
  for (sys_days day = sys_days{1900y / January / 1}; day <= sys_days{2100y / December / 31}; day += days{1}) {
    const std::u16string text = Yyyymmdd(year_month_day{day});
    ASSERT_EQ(QDDate_CheckDate(text.c_str()), 1) << U8(text.c_str());
    ASSERT_EQ(QDDate_GetWeekday(text.c_str()), static_cast<int>(weekday{day}.c_encoding())) << U8(text.c_str());
    ASSERT_EQ(QDDate_AddDay(next, text.c_str(), 1), 1);
    ASSERT_EQ(std::u16string(next), Yyyymmdd(year_month_day{day + days{1}})) << U8(text.c_str());
  }
}

TEST_F(QdcmnTest, InvalidDatesAreRefused) {
  for (const char16_t* text : {u"20230229", u"2024022", u"202402290", u"20241301", u"20240001", u"20240100",
                               u"20240431", u"2024-2-1", u"", u"21000229"}) {
    EXPECT_EQ(QDDate_CheckDate(text), 0) << U8(text);
    QDError_SetError(0);
    EXPECT_EQ(QDDate_GetWeekday(text), -1) << U8(text);
    EXPECT_EQ(QDError_GetError(), kQdErrArgument);
  }
  EXPECT_EQ(QDDate_CheckDate(nullptr), 0);
  EXPECT_EQ(QDDate_CheckDate(u"20000229"), 1);
}

struct AddCase {
  const char16_t* date;
  int days;
  const char16_t* expected;  // null: refused
};

TEST_F(QdcmnTest, AddDayAcrossMonthsYearsAndLimits) {
  const AddCase cases[] = {
      {u"20231231", 1, u"20240101"},   {u"20240301", -1, u"20240229"}, {u"20240229", 365, u"20250228"},
      {u"19000301", -1, u"19000228"},  {u"20240115", 0, u"20240115"},  {u"20240115", 36524, u"21240115"},
      {u"20230229", 1, nullptr},       {u"99991231", 1, nullptr},
  };
  for (const AddCase& c : cases) {
    char16_t out[16] = u"untouched";
    QDError_SetError(0);
    const win::BOOL ok = QDDate_AddDay(out, c.date, c.days);
    if (c.expected != nullptr) {
      EXPECT_EQ(ok, 1) << U8(c.date);
      EXPECT_EQ(std::u16string(out), c.expected) << U8(c.date) << " + " << c.days;
    } else {
      EXPECT_EQ(ok, 0) << U8(c.date);
      EXPECT_EQ(QDError_GetError(), kQdErrArgument);
    }
  }
  EXPECT_EQ(QDDate_GetWeekday(u"20240101"), 1);
}

TEST_F(QdcmnTest, TodayAndNowFollowTheClock) {
  StartAt("2024-02-29T07:05:09");
  char16_t today[16], now[16];
  EXPECT_EQ(QDDate_GetToday(today), 1);
  EXPECT_EQ(QDDate_GetTime(now), 1);
  EXPECT_EQ(std::u16string(today), u"20240229");
  EXPECT_EQ(std::u16string(now).substr(0, 4), u"0705");
  EXPECT_EQ(QDDate_GetToday(nullptr), 1);
}

}  // namespace
