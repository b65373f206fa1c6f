// The machine's clock setting: how far the machine's wall clock has been moved (SetLocalTime)
// from the wall clock its processes keep, in milliseconds. It lives in one small file of the
// machine's run folder, mapped by every process of the machine, so a time set by one program
// is the time of every program of the machine, those running and those started later.
#pragma once

#include <cstdint>

namespace kiv::clock::machine_clock {

// The machine's offset; 0 while the machine's clock was never set (or its file cannot be read).
std::int64_t OffsetMs();

// Sets the machine's offset; false when the machine's file cannot be made.
bool SetOffsetMs(std::int64_t offsetMs);

}  // namespace kiv::clock::machine_clock
