#include "platform/clock/systemtime.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "platform/clock/clock.h"
#include "platform/base/lasterror.h"

namespace {

win::SYSTEMTIME Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0, int dow = 0) {
  win::SYSTEMTIME st;
  st.wYear = static_cast<win::WORD>(y);
  st.wMonth = static_cast<win::WORD>(mo);
  st.wDay = static_cast<win::WORD>(d);
  st.wHour = static_cast<win::WORD>(h);
  st.wMinute = static_cast<win::WORD>(mi);
  st.wSecond = static_cast<win::WORD>(s);
  st.wMilliseconds = static_cast<win::WORD>(ms);
  st.wDayOfWeek = static_cast<win::WORD>(dow);
  return st;
}

void ExpectSame(const win::SYSTEMTIME& a, const win::SYSTEMTIME& b) {
  EXPECT_EQ(a.wYear, b.wYear);
  EXPECT_EQ(a.wMonth, b.wMonth);
  EXPECT_EQ(a.wDay, b.wDay);
  EXPECT_EQ(a.wDayOfWeek, b.wDayOfWeek);
  EXPECT_EQ(a.wHour, b.wHour);
  EXPECT_EQ(a.wMinute, b.wMinute);
  EXPECT_EQ(a.wSecond, b.wSecond);
  EXPECT_EQ(a.wMilliseconds, b.wMilliseconds);
}

std::uint64_t Ticks(const win::FILETIME& ft) { return (std::uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime; }

// Expected ticks from Python's datetime (an independent calendar).
struct Case {
  win::SYSTEMTIME time;
  std::uint64_t ticks;
};
const std::array<Case, 6> kCases{{
    {Make(1601, 1, 1, 0, 0, 0, 0, 1), 0},
    {Make(1970, 1, 1, 0, 0, 0, 0, 4), 116444736000000000},
    {Make(1969, 12, 31, 23, 59, 59, 500, 3), 116444735995000000},
    {Make(2000, 2, 29, 12, 34, 56, 789, 2), 125963012967890000},
    {Make(2038, 1, 19, 3, 14, 8, 0, 2), 137919572480000000},
    {Make(9999, 12, 31, 23, 59, 59, 999, 5), 2650467743999990000},
}};

TEST(SystemTime, ConvertsBothWaysWithDayOfWeek) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.ticks);
    win::FILETIME ft;
    win::SYSTEMTIME in = c.time;
    in.wDayOfWeek = 6;  // ignored on the way in
    ASSERT_TRUE(win::SystemTimeToFileTime(&in, &ft));
    EXPECT_EQ(Ticks(ft), c.ticks);
    win::SYSTEMTIME back;
    ASSERT_TRUE(win::FileTimeToSystemTime(&ft, &back));
    ExpectSame(back, c.time);
  }
}

TEST(SystemTime, RejectsDatesTheSystemRejects) {
  for (const win::SYSTEMTIME& bad : {Make(2023, 2, 29), Make(1600, 12, 31), Make(2024, 13, 1),
                                     Make(2024, 4, 31), Make(2024, 1, 1, 24), Make(2024, 1, 1, 0, 0, 0, 1000)}) {
    win::FILETIME ft;
    win::SetLastError(0);
    EXPECT_FALSE(win::SystemTimeToFileTime(&bad, &ft)) << bad.wYear << "-" << bad.wMonth << "-" << bad.wDay;
    EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  }
  win::SYSTEMTIME st;
  const win::FILETIME last{0xFFFFFFFFu, 0x7FFFFFFFu}, beyond{0, 0x80000000u};
  ASSERT_TRUE(win::FileTimeToSystemTime(&last, &st));
  EXPECT_EQ(st.wYear, 30828);
  EXPECT_FALSE(win::FileTimeToSystemTime(&beyond, &st));
}

TEST(SystemTime, LocalAndSystemTimeFollowTheClockFromAFixedStart) {
  setenv("TZ", "JST-9", 1);
  tzset();
  kiv::clock::UseVirtual(false);
  ASSERT_TRUE(kiv::clock::SetLocalStart("2024-03-01T08:59:59"));
  EXPECT_FALSE(kiv::clock::SetLocalStart("2023-02-29T00:00:00"));
  EXPECT_FALSE(kiv::clock::SetLocalStart("2024-03-01 08:59:59"));
  kiv::clock::Advance(1500);

  win::SYSTEMTIME local, utc;
  win::GetLocalTime(&local);
  win::GetSystemTime(&utc);
  ExpectSame(local, Make(2024, 3, 1, 9, 0, 0, 500, 5));
  ExpectSame(utc, Make(2024, 3, 1, 0, 0, 0, 500, 5));
  kiv::clock::Advance(1000 * 3600 * 24);
  win::GetLocalTime(&local);
  ExpectSame(local, Make(2024, 3, 2, 9, 0, 0, 500, 6));
}

}  // namespace
