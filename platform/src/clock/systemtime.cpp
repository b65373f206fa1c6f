#include "platform/clock/systemtime.h"

#include <time.h>

#include <array>
#include <cstdio>

#include "platform/clock/clock.h"
#include "platform/base/lasterror.h"

namespace kiv::systemtime {
namespace {

constexpr std::int64_t kTicksPerMs = 10'000;
constexpr std::int64_t kMsPerDay = 86'400'000;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDays1601 = 134'774;

// Days since 1970-01-01 of a proleptic Gregorian date (the era arithmetic keeps it exact for
// every year the system can name).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146'097 + static_cast<std::int64_t>(doe) - 719'468;
}

struct Civil {
  std::int64_t year;
  unsigned month, day;
};

constexpr Civil CivilFromDays(std::int64_t z) {
  z += 719'468;
  const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const auto doe = static_cast<unsigned>(z - era * 146'097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

static_assert(DaysFromCivil(1970, 1, 1) == 0);
static_assert(DaysFromCivil(1601, 1, 1) == -kEpochDays1601);
static_assert(CivilFromDays(DaysFromCivil(2024, 2, 29)).day == 29);

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(std::int64_t y, unsigned m) {
  static constexpr std::array<unsigned, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

win::SYSTEMTIME FromUnixMs(std::int64_t unixMs) {
  const std::int64_t days = FloorDiv(unixMs, kMsPerDay);
  const std::int64_t msOfDay = unixMs - days * kMsPerDay;
  const Civil c = CivilFromDays(days);
  win::SYSTEMTIME st;
  st.wYear = static_cast<win::WORD>(c.year);
  st.wMonth = static_cast<win::WORD>(c.month);
  st.wDay = static_cast<win::WORD>(c.day);
  st.wDayOfWeek = static_cast<win::WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  st.wHour = static_cast<win::WORD>(msOfDay / 3'600'000);
  st.wMinute = static_cast<win::WORD>(msOfDay / 60'000 % 60);
  st.wSecond = static_cast<win::WORD>(msOfDay / 1000 % 60);
  st.wMilliseconds = static_cast<win::WORD>(msOfDay % 1000);
  return st;
}

}  // namespace kiv::systemtime

namespace win {

void GetSystemTime(SYSTEMTIME* st) { *st = kiv::systemtime::FromUnixMs(kiv::clock::WallMs()); }

void GetLocalTime(SYSTEMTIME* st) {
  const std::int64_t wall = kiv::clock::WallMs();
  const std::int64_t ms = wall - kiv::systemtime::FloorDiv(wall, 1000) * 1000;
  const time_t seconds = static_cast<time_t>((wall - ms) / 1000);
  tm local{};
  localtime_r(&seconds, &local);
  // Shift by the zone's offset and let the UTC arithmetic name the fields.
  *st = kiv::systemtime::FromUnixMs((std::int64_t{seconds} + local.tm_gmtoff) * 1000 + ms);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
  if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > kiv::systemtime::DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 ||
      st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  using namespace kiv::systemtime;
  const std::int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kEpochDays1601;
  const std::int64_t ms = days * kMsPerDay + st->wHour * 3'600'000LL + st->wMinute * 60'000LL +
                          st->wSecond * 1000LL + st->wMilliseconds;
  const auto ticks = static_cast<std::uint64_t>(ms * kTicksPerMs);
  ft->dwLowDateTime = static_cast<DWORD>(ticks);
  ft->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
  const std::uint64_t ticks = (std::uint64_t{ft->dwHighDateTime} << 32) | ft->dwLowDateTime;
  if (ticks > 0x7FFF'FFFF'FFFF'FFFFull) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  using namespace kiv::systemtime;
  const auto ms = static_cast<std::int64_t>(ticks / kTicksPerMs);
  *st = FromUnixMs(ms - kEpochDays1601 * kMsPerDay);
  return TRUE;
}

}  // namespace win

namespace win {

BOOL SetLocalTime(const SYSTEMTIME* st) {
  FILETIME ignored{};
  if (st == nullptr || st->wYear > 9999 || !SystemTimeToFileTime(st, &ignored)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", st->wYear, st->wMonth, st->wDay, st->wHour,
                st->wMinute, st->wSecond);
  return kiv::clock::SetMachineLocalTime(text) ? TRUE : FALSE;
}

}  // namespace win
