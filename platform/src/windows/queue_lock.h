// The lock of a thread's message queue. The queue's own thread takes it for every message it
// looks at, nearly always uncontended: taking and letting go is one atomic step each, inline,
// and only a thread that finds it held sleeps (on a futex) until it is let go.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace kiv::msgq {

class QueueLock {
 public:
  QueueLock() = default;
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;

  void lock() {
    int expected = kFree;
    if (!state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
      LockContended(expected);
  }
  bool try_lock() {
    int expected = kFree;
    return state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed);
  }
  void unlock() {
    if (state_.exchange(kFree, std::memory_order_release) == kHeldWithSleepers) Wake();
  }

 private:
  static constexpr int kFree = 0;
  static constexpr int kHeld = 1;
  static constexpr int kHeldWithSleepers = 2;  // someone sleeps, or may: unlock wakes one

  // Marks the lock as having sleepers and sleeps until it is free; whoever takes it after a
  // sleep keeps the mark, as other sleepers may remain.
  [[gnu::noinline]] void LockContended(int seen) {
    if (seen != kHeldWithSleepers) seen = state_.exchange(kHeldWithSleepers, std::memory_order_acquire);
    while (seen != kFree) {
      ::syscall(SYS_futex, reinterpret_cast<int*>(&state_), FUTEX_WAIT_PRIVATE, kHeldWithSleepers, nullptr, nullptr, 0);
      seen = state_.exchange(kHeldWithSleepers, std::memory_order_acquire);
    }
  }
  [[gnu::noinline]] void Wake() {
    ::syscall(SYS_futex, reinterpret_cast<int*>(&state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  }

  std::atomic<int> state_{kFree};
  static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
};

}  // namespace kiv::msgq
