// A short wait kept awake, for hand-overs between two threads that both run.
#pragma once

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/clock/clock.h"

namespace kiv::clock {

// Two looks at the clock further apart than this: the spinning thread was off its CPU.
inline constexpr std::chrono::microseconds kPreemptedGap{10};

// Before a wait that is usually a short hand-over between two running threads (a message
// posted to a thread that just asked for one, the next scan of a laser): watches ready() for up
// to spinNs of host time, so that neither side pays for putting a thread to sleep and waking
// it. Never on the virtual clock, whose time a spinning thread would hold still. True when
// ready() held; the caller then skips its wait.
//
// peerCpu, when given, is the CPU the thread that will make ready() hold last ran on. While it
// is this thread's own CPU, spinning would only keep that thread from running: the waiter gives
// the CPU up between its looks instead, staying runnable (a thread that sleeps is woken where
// its waker runs, which puts the two threads on one CPU all the more).
template <class Ready>
bool SpinBriefly(Ready ready, std::uint64_t spinNs, const std::atomic<int>* peerCpu = nullptr) {
  if (CurrentMode() == Mode::Virtual) return false;
  auto last = std::chrono::steady_clock::now();
  const auto end = last + std::chrono::nanoseconds(spinNs);
  for (;;) {
    // No pause instruction: in a virtual machine a pause loop makes the host take the CPU away.
    for (int i = 0; i < 64; ++i)
      if (ready()) return true;
    const auto now = std::chrono::steady_clock::now();
    // A gap means the thread lost its CPU while spinning: the machine is busy, and a sleeping
    // thread is the one the scheduler hands a CPU to first when the wake-up comes.
    if (now >= end || now - last > kPreemptedGap) return false;
    if (peerCpu != nullptr && peerCpu->load(std::memory_order_relaxed) == ::sched_getcpu()) {
      ::sched_yield();
      if (ready()) return true;
      last = std::chrono::steady_clock::now();
      continue;
    }
    last = now;
  }
}

// How long a thread spins before a wait, learnt as an adaptive lock learns it: about twice the
// running mean of how long the hand-overs that did come took (caught spinning, or woken from the
// sleep that followed), between minNs and maxNs. A wait that ended otherwise or later than maxNs
// teaches nothing: a thread that mostly waits long keeps spinning about as long as its hand-overs
// take, once per wait.
class SpinBudget {
 public:
  constexpr SpinBudget(std::uint64_t minNs, std::uint64_t maxNs) : minNs_(minNs), maxNs_(maxNs), meanNs_(minNs / 2) {}
  std::uint64_t Ns() const { return std::clamp(2 * meanNs_, minNs_, maxNs_); }
  void Arrived(std::uint64_t tookNs) {
    if (tookNs > maxNs_) return;
    // A step of an eighth: one odd hand-over moves it little, a lasting change within a few.
    meanNs_ = meanNs_ - meanNs_ / 8 + tookNs / 8;
  }

 private:
  std::uint64_t minNs_, maxNs_;
  std::uint64_t meanNs_;
};

// Asks for the cache line at p, which the other thread of a hand-over wrote last, before it is
// needed: the lines a hand-over moves between CPUs then come together, not one after another.
inline void Prefetch(const void* p) { __builtin_prefetch(p, 0, 3); }
inline void PrefetchForWrite(const void* p) { __builtin_prefetch(p, 1, 3); }

// After a spin saw the other thread's change: it made the change last under `lock` and lets the
// lock go at once. Taking it awake spares this thread a sleep and the other a wake-up call.
template <class Mutex>
void LockAwake(std::unique_lock<Mutex>& lock) {
  constexpr int kTries = 256;
  for (int i = 0; i < kTries; ++i)
    if (lock.try_lock()) return;
  lock.lock();
}

}  // namespace kiv::clock
