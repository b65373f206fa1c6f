// The daily reset's times: seconds since the epoch, as local times of the machine's clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "YYYYMMDDhhmmss" as the seconds of that local time (daylight saving as the time zone says).
// Missing or non-digit characters count as 0.
std::int64_t Bezel_ParseTime(std::u16string_view text);

namespace bezel {

// "YYYYMMDDhhmmss" of a time, in local time.
std::u16string LocalTimeText(std::int64_t seconds);
// Now on the machine's wall clock.
std::int64_t NowSeconds();
// The reset time (TIME "hhmmss") on the day of the last reset (OLDTIME), or on the next day when
// the last reset was at or after it.
std::int64_t NextResetTime(std::u16string_view oldTime, std::u16string_view resetTime);

}  // namespace bezel
