// The one clock of the process: every wait, sleep, timer and time stamp reads it, so that a test
// can run it faster (scaled) or move it by hand (virtual) without changing the order of events.
//
// Selection at start, inherited by child processes through the environment:
//   KIV_CLOCK=real               the host's monotonic clock (default)
//   KIV_CLOCK=scaled:<factor>    time runs <factor> times faster (scaled:1000: 180 s pass in 0.18 s)
//   KIV_CLOCK=virtual            time moves only by Advance() or, because no test drives a child
//                                process, by auto-advance (see UseVirtual)
//   KIV_CLOCK_START=YYYY-MM-DDTHH:MM:SS   the local wall-clock time at start (golden tests);
//                                otherwise the wall clock starts at the host's local time.
// Virtual time belongs to one process; tests that span processes use a scaled clock.
#pragma once

#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/base/types.h"

namespace kiv::clock {

enum class Mode { Real, Scaled, Virtual };

// A deadline that never comes.
inline constexpr std::uint64_t kNever = UINT64_MAX;

// Switch the clock (tests). NowMs() continues from where it was; waiting threads re-read their
// deadlines on the new clock.
void UseReal();
void UseScaled(double factor);
// Auto-advance: when every participant thread is blocked in a clock wait whose condition is
// still false (and no fd it polls is ready), time jumps to the earliest deadline. A participant
// is a thread that has waited on the clock once (or a CreateThread thread, or one holding a
// Participant); a participant busy elsewhere holds time still, so events keep their order.
void UseVirtual(bool autoAdvance);
Mode CurrentMode();
double Factor();  // 1 unless scaled

// Monotonic milliseconds on this clock.
std::uint64_t NowMs();

// NowMs() + ms, saturating at kNever.
std::uint64_t DeadlineAfter(std::uint64_t ms);
// A Win32 time-out (INFINITE = never) as a deadline.
std::uint64_t DeadlineAfterTimeout(win::DWORD timeoutMs);

// Virtual mode: moves time forward and wakes every wait whose deadline has come. Must not be
// called while holding a mutex that a clock wait uses.
void Advance(std::uint64_t ms);

// Wall clock: milliseconds since 1970-01-01 00:00:00 UTC on this clock.
std::int64_t WallMs();
// Fixes the wall clock's local time now, as KIV_CLOCK_START does; false for bad text.
bool SetLocalStart(std::string_view yyyyMmDdTHhMmSs);
// Moves the machine's wall clock so that its local time is now the text: every process of the
// machine, running or started later, reads its wall clock moved by the same amount. A machine
// whose clock setting cannot be kept moves this process's clock alone. False for bad text.
bool SetMachineLocalTime(std::string_view yyyyMmDdTHhMmSs);

// Counts a thread as a participant for auto-advance while alive: a thread that runs work for a
// waiting participant but does not wait on the clock itself, or a thread about to start, which
// must count before it runs so that time cannot jump meanwhile: the starting thread calls
// Reserve() and hands the reservation to the new thread, which adopts it first thing.
class Participant {
 public:
  class Reservation {
   public:
    Reservation(Reservation&& other) noexcept : active_(std::exchange(other.active_, false)) {}
    Reservation& operator=(Reservation&&) = delete;
    ~Reservation();

   private:
    friend class Participant;
    Reservation() = default;
    bool active_ = true;
  };
  static Reservation Reserve();

  Participant();
  explicit Participant(Reservation&& reservation);
  ~Participant();
  Participant(const Participant&) = delete;
  Participant& operator=(const Participant&) = delete;

 private:
  bool added_;
};

// Counts the calling thread as a participant until it ends, as its first clock wait does; for a
// thread that starts others (CreateThread calls it) and so is plainly at work.
void EnrollThisThread();

namespace detail {
struct PredicateRef {
  bool (*call)(void*);
  void* object;
  bool operator()() const { return call(object); }
};
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
               std::uint64_t deadlineMs, PredicateRef pred);
// Sleep's short way on the virtual clock: when the calling thread is the main thread, the only
// one taking part, and nothing waits, the advancer would move the clock to the sleep's end at
// once; moving it here saves the two thread switches. False (nothing done) in every other case.
bool SleepAlone(std::uint64_t ms);
}  // namespace detail

// Waits until pred() holds (notified through cv under lock's mutex) or the clock reaches
// deadlineMs; returns pred()'s last value, as condition_variable::wait_until does.
template <class Predicate>
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
               std::uint64_t deadlineMs, Predicate pred) {
  return detail::WaitUntil(
      lock, cv, deadlineMs,
      {[](void* p) { return static_cast<bool>((*static_cast<Predicate*>(p))()); }, &pred});
}

// poll() against a clock deadline: > 0 when an fd is ready, 0 when the deadline came, -1 with
// errno on failure. Advance() and mode switches wake it.
int Poll(pollfd* fds, nfds_t count, std::uint64_t deadlineMs);

// For an fd wait that cannot use Poll (a blocking call with its own time-out): the real
// milliseconds to wait before reading NowMs() again; -1 for no deadline, 0 when it has passed.
// In virtual mode a short slice, as nothing can wake such a wait.
int RealSliceMs(std::uint64_t deadlineMs);

}  // namespace kiv::clock

namespace win {
DWORD GetTickCount();  // wraps after 49.7 days as the system's tick count does
std::uint64_t GetTickCount64();
void Sleep(DWORD ms);  // INFINITE sleeps for ever; 0 yields
}  // namespace win
