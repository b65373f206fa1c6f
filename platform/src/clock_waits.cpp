/*
 * Turns a deadline into the timeout of one blocking host call, and sleeps by polling no
 * descriptors.
 */
#include "clock_waits.h"

#include <poll.h>

#include <algorithm>

namespace kiv::waits {

int HostTimeoutMs(std::int64_t deadline, int maxSliceMs) {
  if (deadline == kNever) return maxSliceMs;
  // A passed deadline gives 0, because poll would take a negative value as endless.
  std::int64_t left = std::max<std::int64_t>(0, deadline - kiv::clock::NowMs());
  if (maxSliceMs >= 0) left = std::min<std::int64_t>(left, maxSliceMs);
  return static_cast<int>(std::min<std::int64_t>(left, std::numeric_limits<int>::max()));
}

void SleepTowards(std::int64_t deadline, int maxSliceMs) {
  int ms = HostTimeoutMs(deadline, maxSliceMs);
  if (ms != 0) ::poll(nullptr, 0, ms < 0 ? maxSliceMs : ms);
}

}  // namespace kiv::waits
