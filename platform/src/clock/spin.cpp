#include "platform/clock/spin.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace kiv::clock {
namespace {

// Not more often than this: when the scheduler keeps putting the two threads together, moving
// at every hand-over would only add its cost to each.
constexpr std::chrono::microseconds kMoveAtMostEvery{250};

// After a look found the machine busy, the next one is this much later.
constexpr std::chrono::milliseconds kBusyLooksEvery{5};

// A peer that came to this thread's CPU moves back within this, or this thread moves.
constexpr std::chrono::microseconds kPeerMovesWithin{100};

using TimePoint = std::chrono::steady_clock::time_point;
// The CPU the thread last spun on apart from its peer; since when it shares its CPU (nothing
// while apart); when it may move next.
[[gnu::tls_model("initial-exec")]] thread_local int t_apartCpu = -1;
[[gnu::tls_model("initial-exec")]] thread_local TimePoint t_sharedSince{};
[[gnu::tls_model("initial-exec")]] thread_local TimePoint t_nextMove{};

// Threads of the whole machine that run or wait for a CPU now ("running" of /proc/loadavg's
// "running/total"); -1 when unknown.
int RunnableNow() {
  const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  const char* slash = std::strchr(text, '/');
  if (slash == nullptr) return -1;
  const char* running = slash;
  while (running > text && running[-1] != ' ') --running;
  return std::atoi(running);
}

// Moves the calling thread from CPU `from` to `to`, or to another of its CPUs that the kernel
// picks when `to` is -1; the CPUs it may use stay the ones it had.
bool MoveTo(int from, int to) {
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  // The kernel moves the thread at once, wherever it goes: on a busy machine it would wait there
  // behind other work for longer than all the hand-overs it saves. Only while at least half the
  // CPUs are free.
  const int runnable = RunnableNow();
  if (runnable < 0 || 2 * runnable > CPU_COUNT(&allowed)) {
    t_nextMove = std::chrono::steady_clock::now() + kBusyLooksEvery;
    return false;
  }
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
  if (now < t_nextMove) return true;
  t_nextMove = now + kMoveAtMostEvery;
  return !MoveTo(cpu, peerCame ? -1 : t_apartCpu);
}

}  // namespace kiv::clock
