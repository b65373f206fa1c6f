// FILETIME: 100-nanosecond ticks since 1601-01-01 UTC, split into two 32-bit halves.
#pragma once

#include <time.h>

#include <cstdint>

#include "platform/base/types.h"

namespace kiv::filetime {

// Ticks from 1601-01-01 to 1970-01-01.
inline constexpr std::uint64_t kUnixEpochTicks = 116444736000000000ULL;

std::uint64_t Ticks(const win::FILETIME& ft);
win::FILETIME FromTicks(std::uint64_t ticks);

// Host times before 1601 become 0; sub-tick nanoseconds are dropped.
win::FILETIME FromTimespec(const timespec& ts);
timespec ToTimespec(const win::FILETIME& ft);

}  // namespace kiv::filetime

namespace win {

// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);

}  // namespace win
