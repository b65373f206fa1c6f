/*
 * Checks the replaceable clock in its real, scaled and virtual forms, and the sleeps, waits, polls
 * and tick counts that follow it. UseVirtual(true) lets time jump to the next deadline once the
 * participating threads are all waiting; UseVirtual(false) moves it only through Advance. Threads
 * report results through locals, which the test reads after joining them. Deadlines are absolute
 * clock times, so a thread that starts late still waits for the same moment.
 */
#include "platform/clock/clock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

#include "platform/base/unique_fd.h"

namespace {

using kiv::clock::NowMs;

// Each test chooses its clock; the next test of the process finds the real one again.
class Clock : public ::testing::Test {
 protected:
  void TearDown() override { kiv::clock::UseReal(); }
};

// Lets the test's own thread wait for its threads through the clock. A thread that has once
// waited on the clock takes part in auto-advance for its life, as the test's thread has when an
// earlier test of the process waited; blocked in a plain join it would hold time still.
class Finished {
 public:
  void Mark() {
    std::lock_guard lock(mutex_);
    ++count_;
    cv_.notify_all();
  }
  void WaitFor(int count) {
    std::unique_lock lock(mutex_);
    // With kNever this wait offers the clock no deadline to jump to, so only the threads' own
    // deadlines move time.
    kiv::clock::WaitUntil(lock, cv_, kiv::clock::kNever, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int count_ = 0;
};

TEST_F(Clock, AutoAdvanceWakesSleepersInDeadlineOrderAtTheirDeadlines) {
  kiv::clock::UseVirtual(true);
  const std::uint64_t start = NowMs();
  struct Woken {
    int id;
    std::uint64_t at;
  };
  std::mutex logMutex;
  std::vector<Woken> log;
  std::vector<std::thread> sleepers;
  Finished finished;
  // While this participant exists and its thread is not waiting, time stands still. It is released
  // before WaitFor; without it the first sleeper could jump ahead before the others had begun to
  // sleep.
  std::optional<kiv::clock::Participant> starting(std::in_place);  // no jump before all run
  // Started out of order, so the order 1, 2, 3 in the log can come only from the deadlines at
  // 100,000, 200,000 and 300,000 ms.
  for (int id : {3, 1, 2}) {
    sleepers.emplace_back([&, id](kiv::clock::Participant::Reservation r) {
      kiv::clock::Participant participant(std::move(r));
      win::Sleep(static_cast<win::DWORD>(id * 100'000));
      {
        std::lock_guard lock(logMutex);
        log.push_back({id, NowMs() - start});
      }
      finished.Mark();
    }, kiv::clock::Participant::Reserve());
  }
  starting.reset();
  finished.WaitFor(3);
  for (auto& t : sleepers) t.join();
  ASSERT_EQ(log.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(log[i].id, i + 1);
    EXPECT_EQ(log[i].at, static_cast<std::uint64_t>(i + 1) * 100'000);
  }
}

// A message sent at t=1000 must reach a waiter whose time-out is 5000 at t=1000: the clock may
// not jump while the woken sender still runs or while the receiver's condition already holds.
TEST_F(Clock, AutoAdvanceKeepsTheOrderOfANotifyBeforeATimeOut) {
  kiv::clock::UseVirtual(true);
  const std::uint64_t start = NowMs();
  std::mutex mutex;
  std::condition_variable cv;
  bool sent = false;
  bool received = false;
  std::uint64_t receivedAt = 0;
  Finished finished;
  std::optional<kiv::clock::Participant> starting(std::in_place);
  std::thread receiver([&](kiv::clock::Participant::Reservation r) {
    kiv::clock::Participant participant(std::move(r));
    {
      std::unique_lock lock(mutex);
      // True means that sent was seen, false that the deadline passed. The time is read under the
      // same lock, so it is the moment of waking: 1000, not 5000.
      received = kiv::clock::WaitUntil(lock, cv, start + 5000, [&] { return sent; });
      receivedAt = NowMs() - start;
    }
    finished.Mark();
  }, kiv::clock::Participant::Reserve());
  std::thread sender([&](kiv::clock::Participant::Reservation r) {
    kiv::clock::Participant participant(std::move(r));
    win::Sleep(1000);
    {
      std::lock_guard lock(mutex);
      sent = true;
      cv.notify_all();
    }
    finished.Mark();
  }, kiv::clock::Participant::Reserve());
  starting.reset();
  finished.WaitFor(2);
  sender.join();
  receiver.join();
  EXPECT_TRUE(received);
  EXPECT_EQ(receivedAt, 1000u);
}

TEST_F(Clock, AutoAdvanceWaitsForABusyParticipant) {
  kiv::clock::UseVirtual(true);
  const std::uint64_t start = NowMs();
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::latch participantReady(1), release(1);
  std::thread worker([&] {
    kiv::clock::Participant participant;
    participantReady.count_down();
    release.wait();  // busy outside the clock: time must stand still
    // Declared after participant and so destroyed before it: done is set and the waiter notified
    // before this thread stops holding time still.
    std::lock_guard lock(mutex);
    done = true;
    cv.notify_all();
  });
  // The worker must be a participant before the waiter starts; otherwise the waiter could be the
  // only one known to the clock, and time would jump 60 seconds.
  participantReady.wait();
  bool finished = false;
  std::thread waiter([&] {
    std::unique_lock lock(mutex);
    finished = kiv::clock::WaitUntil(lock, cv, start + 60'000, [&] { return done; });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // room for a wrong jump
  release.count_down();
  worker.join();
  waiter.join();
  EXPECT_TRUE(finished);
  EXPECT_EQ(NowMs(), start);
}

TEST_F(Clock, ManualAdvanceEndsAWaitOnlyAtItsDeadline) {
  kiv::clock::UseVirtual(false);
  const std::uint64_t start = NowMs();
  std::mutex mutex;
  std::condition_variable cv;
  std::uint64_t returnedAt = 0;
  bool result = true;
  std::thread waiter([&] {
    std::unique_lock lock(mutex);
    result = kiv::clock::WaitUntil(lock, cv, start + 100, [] { return false; });
    returnedAt = NowMs() - start;
  });
  kiv::clock::Advance(40);
  kiv::clock::Advance(40);
  // Time goes 40, 80, 120. The deadline at 100 is first passed by the third step, so the waiter
  // returns at 120 and not at 100.
  kiv::clock::Advance(40);
  waiter.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(returnedAt, 120u);
}

TEST_F(Clock, PollReturnsOnDataOrOnTheClockDeadline) {
  kiv::clock::UseVirtual(false);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  kiv::UniqueFd readEnd(ends[0]), writeEnd(ends[1]);

  // A value Poll is not expected to return, so the 0 checked below must have come from the call.
  int timedOut = -2;
  // Fixed before the thread starts, so the time-out comes even if Advance runs before the poller
  // gets to Poll.
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(3'600'000);
  std::thread poller([&] {
    pollfd fd{readEnd.get(), POLLIN, 0};
    timedOut = kiv::clock::Poll(&fd, 1, deadline);
  });
  kiv::clock::Advance(3'600'000);
  poller.join();
  EXPECT_EQ(timedOut, 0);

  ASSERT_EQ(write(writeEnd.get(), "x", 1), 1);
  pollfd fd{readEnd.get(), POLLIN, 0};
  EXPECT_EQ(kiv::clock::Poll(&fd, 1, kiv::clock::kNever), 1);
  EXPECT_TRUE(fd.revents & POLLIN);
}

TEST_F(Clock, ScaledClockRunsLongWaitsFast) {
  kiv::clock::UseScaled(2000);
  const std::uint64_t start = NowMs();
  win::Sleep(180'000);  // 90 ms of real time
  EXPECT_GE(NowMs() - start, 180'000u);
  // 10,000 ms on the clock at 2000 times speed are 5 ms of real waiting.
  EXPECT_EQ(kiv::clock::RealSliceMs(NowMs() + 10'000), 5);
}

TEST_F(Clock, SwitchingNeverTurnsTimeBackAndWakesWaiters) {
  kiv::clock::UseVirtual(false);
  std::uint64_t last = NowMs();
  std::mutex mutex;
  std::condition_variable cv;
  bool woke = false;
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(60'000);
  std::thread waiter([&] {
    std::unique_lock lock(mutex);
    // WaitUntil gives false at the deadline, so woke means that the wait timed out.
    woke = !kiv::clock::WaitUntil(lock, cv, deadline, [] { return false; });
  });
  kiv::clock::Advance(5000);
  EXPECT_GE(NowMs(), last + 5000);
  last = NowMs();
  // After the 5,000 ms step 55,000 remain, which pass in under a millisecond at this speed. A
  // waiter still tied to the manual clock would never return, as nothing advances it again.
  kiv::clock::UseScaled(60'000);  // the waiter must re-read its deadline on the new clock
  waiter.join();
  EXPECT_TRUE(woke);
  EXPECT_GE(NowMs(), last);
  last = NowMs();
  kiv::clock::UseReal();
  EXPECT_GE(NowMs(), last);
}

TEST_F(Clock, TickCountWrapsAt32Bits) {
  kiv::clock::UseVirtual(false);
  // The distance to the next multiple of 2^32. Stopping 10 short gives 0xFFFFFFF6, and 20 more
  // carry the 32-bit count past zero to 10 while the 64-bit one just grows.
  const std::uint64_t toWrap = 0x1'0000'0000ull - (NowMs() & 0xFFFFFFFFull);
  kiv::clock::Advance(toWrap - 10);
  const win::DWORD before = win::GetTickCount();
  const std::uint64_t before64 = win::GetTickCount64();
  kiv::clock::Advance(20);
  EXPECT_EQ(before, 0xFFFFFFF6u);
  EXPECT_EQ(win::GetTickCount(), 10u);
  EXPECT_EQ(win::GetTickCount64(), before64 + 20);
  // Unsigned subtraction wraps as well: 10 - 0xFFFFFFF6 is 20, so elapsed times stay right across
  // the wrap.
  EXPECT_EQ(static_cast<win::DWORD>(win::GetTickCount() - before), 20u);
}

TEST_F(Clock, TimeOutsBecomeDeadlines) {
  kiv::clock::UseVirtual(false);
  EXPECT_EQ(kiv::clock::DeadlineAfterTimeout(win::INFINITE), kiv::clock::kNever);
  EXPECT_EQ(kiv::clock::DeadlineAfterTimeout(250), NowMs() + 250);
  // A sum too large for the range stays at kNever; wrapping round would give a deadline already
  // past.
  EXPECT_EQ(kiv::clock::DeadlineAfter(kiv::clock::kNever - 1), kiv::clock::kNever);
  // -1 is poll's value for waiting without limit, and a deadline already reached gives 0, which
  // does not wait at all.
  EXPECT_EQ(kiv::clock::RealSliceMs(kiv::clock::kNever), -1);
  EXPECT_EQ(kiv::clock::RealSliceMs(NowMs()), 0);
}

}  // namespace
