// Calendar time as the system keeps it: SYSTEMTIME fields and FILETIME (100 ns since 1601-01-01
// UTC), read from the process clock (clock.h) so scaled, virtual and fixed-start clocks apply.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

namespace kiv::systemtime {

// Milliseconds since 1970-01-01 UTC to UTC calendar fields (with day of week, Sunday = 0).
win::SYSTEMTIME FromUnixMs(std::int64_t unixMs);

}  // namespace kiv::systemtime

namespace win {

void GetSystemTime(SYSTEMTIME* st);  // UTC
void GetLocalTime(SYSTEMTIME* st);   // the host's time zone

// Day of week is ignored on the way in and computed on the way out. Out-of-range fields and
// FILETIMEs beyond the last representable date fail with ERROR_INVALID_PARAMETER.
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);

}  // namespace win

namespace win {

// Sets the local wall-clock time of the machine (what GetLocalTime and every time stamp read
// from then on, in every process of the machine); the host's clock is never touched. FALSE with ERROR_INVALID_PARAMETER for a
// time that is not a valid date and time of the years 1601 to 9999.
BOOL SetLocalTime(const SYSTEMTIME* st);

}  // namespace win
