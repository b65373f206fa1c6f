// Waiting for flags that other threads set, without polling: a flag is a Watched value that
// raises its ChangeSignal whenever it changes, and a wait sleeps on the signal until its
// condition holds or its deadline comes. The condition is looked at under the signal's lock and
// every change raises the signal after it is stored, so no change between a look and the sleep
// is missed. Waits run on the platform clock (a scaled or virtual clock moves their deadlines).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/base/locking.h"
#include "platform/clock/clock.h"

namespace kiv::zly {

class ChangeSignal {
 public:
  ChangeSignal() = default;
  ChangeSignal(const ChangeSignal&) = delete;
  ChangeSignal& operator=(const ChangeSignal&) = delete;

  // Wakes every wait, which looks at its condition again. Never called while holding a lock
  // that a condition takes.
  void Raise() const {
    { MutexLock lock(mutex_); }
    changed_.notify_all();
  }

  // Until done() holds or the clock reaches deadlineMs (kiv::clock::kNever: no limit): done()'s
  // last value.
  template <class Done>
  bool WaitUntil(std::uint64_t deadlineMs, Done done) const {
    std::unique_lock lock(mutex_.native());
    return kiv::clock::WaitUntil(lock, changed_, deadlineMs, done);
  }

  // A pause of ms that ends early when stop() holds: whether it did.
  template <class Stop>
  bool Pause(std::uint32_t ms, Stop stop) const {
    return WaitUntil(kiv::clock::DeadlineAfter(ms), stop);
  }

 private:
  // Guards nothing but the hand-over between a changed value and a wait that looks at it.
  mutable Mutex mutex_;
  mutable std::condition_variable changed_;
};

// A value whose changes raise a signal; reads and writes are whole, as an atomic's.
template <class T>
class Watched {
 public:
  explicit Watched(const ChangeSignal& signal, T value = T{}) : signal_(signal), value_(value) {}
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;

  T load() const { return value_.load(); }
  operator T() const { return load(); }
  void store(T value) {
    if (value_.exchange(value) != value) signal_.Raise();
  }
  Watched& operator=(T value) {
    store(value);
    return *this;
  }
  T exchange(T value) {
    const T old = value_.exchange(value);
    if (old != value) signal_.Raise();
    return old;
  }
  const ChangeSignal& signal() const { return signal_; }

 private:
  const ChangeSignal& signal_;
  std::atomic<T> value_;
};

}  // namespace kiv::zly
