#include "platform/clock/spin.h"

#include <sched.h>

namespace kiv::clock {
namespace {

// Not more often than this: when the scheduler keeps putting the two threads together, moving
// at every hand-over would only add its cost to each.
constexpr std::chrono::microseconds kMoveAtMostEvery{250};

// A peer that came to this thread's CPU moves back within this, or this thread moves.
constexpr std::chrono::microseconds kPeerMovesWithin{100};

using TimePoint = std::chrono::steady_clock::time_point;
// The CPU the thread last spun on apart from its peer; since when it shares its CPU (nothing
// while apart); when it last moved.
[[gnu::tls_model("initial-exec")]] thread_local int t_apartCpu = -1;
[[gnu::tls_model("initial-exec")]] thread_local TimePoint t_sharedSince{};
[[gnu::tls_model("initial-exec")]] thread_local TimePoint t_lastMove{};

// Moves the calling thread from CPU `from` to `to`, or to another of its CPUs that the kernel
// picks when `to` is -1; the CPUs it may use stay the ones it had.
bool MoveTo(int from, int to) {
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  cpu_set_t only;
  if (to >= 0) {
    if (!CPU_ISSET(to, &allowed)) return false;
    CPU_ZERO(&only);
    CPU_SET(to, &only);
  } else {
    only = allowed;
    CPU_CLR(from, &only);
    if (CPU_COUNT(&only) == 0) return false;
  }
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
    t_sharedSince = {};
    return false;
  }
  const TimePoint now = std::chrono::steady_clock::now();
  if (t_sharedSince == TimePoint{}) t_sharedSince = now;
  // The peer came to this thread's CPU: the peer moves back, unless it does not soon (it may
  // have seen this thread here, on its own look, before).
  const bool peerCame = t_apartCpu == cpu;
  if (peerCame && now - t_sharedSince < kPeerMovesWithin) return true;
  if (t_lastMove != TimePoint{} && now - t_lastMove < kMoveAtMostEvery) return true;
  t_lastMove = now;
  return !MoveTo(cpu, peerCame ? -1 : t_apartCpu);
}

}  // namespace kiv::clock
