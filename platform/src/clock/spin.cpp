#include "platform/clock/spin.h"

#include <sched.h>

namespace kiv::clock {
namespace {

// Not more often than this: when the scheduler keeps putting the two threads together, moving
// at every hand-over would only add its cost to each.
constexpr std::chrono::microseconds kMoveAtMostEvery{250};

// The CPU the thread last spun on apart from its peer, and when it last moved back there.
[[gnu::tls_model("initial-exec")]] thread_local int t_apartCpu = -1;
[[gnu::tls_model("initial-exec")]] thread_local std::chrono::steady_clock::time_point t_lastMove{};

// Moves the calling thread to `cpu`, if it may use it; the CPUs it may use stay the ones it had.
bool MoveTo(int cpu) {
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(cpu, &allowed)) return false;
  cpu_set_t only;
  CPU_ZERO(&only);
  CPU_SET(cpu, &only);
  if (::sched_setaffinity(0, sizeof only, &only) != 0) return false;
  // The kernel moved the thread before the call returned; it stays there.
  ::sched_setaffinity(0, sizeof allowed, &allowed);
  return true;
}

}  // namespace

bool SharesCpuWith(int peerCpu) {
  const int cpu = ::sched_getcpu();
  if (peerCpu != cpu) {
    t_apartCpu = cpu;
    return false;
  }
  if (t_apartCpu < 0 || t_apartCpu == cpu) return true;
  const auto now = std::chrono::steady_clock::now();
  if (t_lastMove != std::chrono::steady_clock::time_point{} && now - t_lastMove < kMoveAtMostEvery) return true;
  t_lastMove = now;
  return !MoveTo(t_apartCpu);
}

}  // namespace kiv::clock
