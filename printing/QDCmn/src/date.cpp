// Today, now, weekdays and day arithmetic on yyyymmdd texts.
#include "numbers.h"
#include "output.h"
#include "platform/clock/systemtime.h"
#include "platform/codepage/format.h"
#include "qdcmn/qdcmn.h"

using namespace qdcmn;

namespace {

// The local date ("%4d%02d%02d") or time of day ("%02d%02d%02d") of now.
win::BOOL WriteNow(char16_t* buffer, bool date) {
  if (buffer == nullptr) return 1;
  win::SYSTEMTIME now;
  win::GetLocalTime(&now);
  if (date) kiv::text::FormatInto(buffer, 9, u"%4d%02d%02d", now.wYear, now.wMonth, now.wDay);
  else kiv::text::FormatInto(buffer, 7, u"%02d%02d%02d", now.wHour, now.wMinute, now.wSecond);
  return 1;
}

}  // namespace

extern "C" {

win::BOOL QDDate_GetToday(char16_t* buffer) { return WriteNow(buffer, true); }

win::BOOL QDDate_GetTime(char16_t* buffer) { return WriteNow(buffer, false); }

int QDDate_GetWeekday(const char16_t* date) {
  const auto n = ValidDateDayNumber(View(date));
  if (!n) {
    Refuse();
    return -1;
  }
  return static_cast<int>((*n + 1) % 7);
}

win::BOOL QDDate_CheckDate(const char16_t* date) { return ValidDateDayNumber(View(date)).has_value(); }

win::BOOL QDDate_AddDay(char16_t* buffer, const char16_t* date, int days) {
  const auto n = ValidDateDayNumber(View(date));
  if (!n) return Refuse();
  const Ymd ymd = FromDayNumber(*n + days);
  // Results outside the four-digit years would not be dates of this form any more.
  if (ymd.year < 1 || ymd.year > 9999) return Refuse();
  if (buffer == nullptr) return 1;
  kiv::text::FormatInto(buffer, 9, u"%08d", static_cast<int>(ymd.year * 10000 + ymd.month * 100 + ymd.day));
  return 1;
}

}  // extern "C"
