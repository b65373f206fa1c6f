#include "kivdb/update_number.h"

#include <cstdio>
#include <cstring>

#include "platform/clock/clock.h"
#include "platform/clock/systemtime.h"
#include "platform/text/text.h"

namespace kiv::db {
namespace {

bool SameTime(const win::SYSTEMTIME& a, const win::SYSTEMTIME& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

std::u16string UpdateNumberGenerator::Next() {
  std::lock_guard lock(mutex_);
  win::SYSTEMTIME now{};
  win::GetLocalTime(&now);
  if (SameTime(now, previous_)) {
    if (++counter_ > 9999) {
      // The counter is spent for this millisecond: the number must come from a later one.
      while (SameTime(now, previous_)) {
        win::Sleep(1);
        win::GetLocalTime(&now);
      }
      counter_ = 0;
    }
  } else {
    counter_ = 0;
  }
  previous_ = now;
  char text[64];
  std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d_%03d_%04d", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond, now.wMilliseconds, counter_);
  return kiv::text::Utf8ToUtf16(text);
}

UpdateNumberGenerator& OdbcUpdateNumbers() {
  static UpdateNumberGenerator generator;
  return generator;
}

std::u16string ReplaceUpdateNumber(std::u16string_view text, std::u16string_view number) {
  std::u16string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t hit = text.find(kUpdateNumberPlaceholder, start);
    if (hit == std::u16string_view::npos) break;
    out.append(text.substr(start, hit - start));
    out.append(number);
    start = hit + kUpdateNumberPlaceholder.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace kiv::db
