#include "bezel/reset_time.h"

#include <ctime>

#include "platform/clock/clock.h"

namespace {

constexpr std::int64_t kDaySeconds = 86400;

// The decimal number of text[at, at + count); a missing or non-digit character counts as 0.
int Digits(std::u16string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const char16_t c = i < text.size() ? text[i] : u'0';
    value = value * 10 + (c >= u'0' && c <= u'9' ? c - u'0' : 0);
  }
  return value;
}

}  // namespace

std::int64_t Bezel_ParseTime(std::u16string_view text) {
  std::tm local{};
  local.tm_year = Digits(text, 0, 4) - 1900;
  local.tm_mon = Digits(text, 4, 2) - 1;
  local.tm_mday = Digits(text, 6, 2);
  local.tm_hour = Digits(text, 8, 2);
  local.tm_min = Digits(text, 10, 2);
  local.tm_sec = Digits(text, 12, 2);
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

namespace bezel {

std::u16string LocalTimeText(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::int64_t NowSeconds() {
  const std::int64_t ms = kiv::clock::WallMs();
  return ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
}

std::int64_t NextResetTime(std::u16string_view oldTime, std::u16string_view resetTime) {
  const std::u16string candidateText = std::u16string(oldTime.substr(0, 8)) + std::u16string(resetTime);
  const std::int64_t candidate = Bezel_ParseTime(candidateText);
  return Bezel_ParseTime(oldTime) < candidate ? candidate : candidate + kDaySeconds;
}

}  // namespace bezel
