// Deadlines of the message and object layer, in the one clock's milliseconds, and the host
// waits (poll, futex, sleep) that serve them.
#pragma once

#include <cstdint>
#include <limits>

#include "pending_clock.h"
#include "platform/types.h"

namespace kiv::waits {

inline constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

// The deadline for a Win32 time-out in ms (INFINITE: never).
inline std::int64_t DeadlineAfter(win::DWORD timeoutMs) {
  if (timeoutMs == win::INFINITE) return kNever;
  return kiv::clock::NowMs() + timeoutMs;
}

inline bool Passed(std::int64_t deadline) { return deadline != kNever && kiv::clock::NowMs() >= deadline; }

// The host time-out in ms for one blocking call towards the deadline: -1 (block) for never,
// at most maxSliceMs when the caller must look again (maxSliceMs < 0: no limit).
int HostTimeoutMs(std::int64_t deadline, int maxSliceMs = -1);

// Sleeps towards the deadline, at most maxSliceMs.
void SleepTowards(std::int64_t deadline, int maxSliceMs);

}  // namespace kiv::waits
