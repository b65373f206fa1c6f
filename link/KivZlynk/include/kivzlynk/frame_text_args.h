// Parsers that turn command arguments ("2024-03-09", "12:34:56", "255") into the encodings of
// dates, times and bytes inside frames. They read only inside the text they are given.
#pragma once

#include <cstdint>
#include <string_view>

#include "kivzlynk/frame_format.h"

namespace kiv::zly {

// Packed date (day << 24 | month << 16 | year) of "year-month-day" (or with "/"); 0, the
// missing date, for a text without "-" or whose year and month do not fit the 10 characters
// from the start of the year.
std::uint32_t ParseDateText(std::string_view text);

// "hour:minute:second" into frame order (second, minute, hour); a missing minute or second is
// 0. Result 0, kNoTimeText for a text without ":", or kBadTimeText for a group that is not a
// number; nothing is stored unless the result is 0.
inline constexpr int kNoTimeText = 1;
inline constexpr int kBadTimeText = 2;
int ParseTimeText(std::string_view text, TimeBytes& time);

// value * 10 + (c - '0') for every character, modulo 256.
std::uint8_t ParseDecimalByte(std::string_view text);

// Every character is 0-9; the empty text passes.
bool IsDigits(std::string_view text);

}  // namespace kiv::zly
