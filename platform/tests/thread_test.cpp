#include "platform/process/thread.h"

#include <gtest/gtest.h>

#include <latch>

#include "platform/clock/clock.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/clock/wait.h"

namespace {

constexpr win::DWORD kBoundMs = 30'000;

struct Blocked {
  std::latch release{1};
  win::DWORD seenId = 0;
};

win::DWORD RunUntilReleased(void* p) {
  auto* blocked = static_cast<Blocked*>(p);
  blocked->seenId = win::GetCurrentThreadId();
  blocked->release.wait();
  return 77;
}

TEST(Thread, RunsUnderItsIdAndEndsWithItsCode) {
  kiv::clock::UseReal();
  Blocked blocked;
  win::DWORD id = 0;
  const win::HANDLE thread = win::CreateThread(nullptr, 0, RunUntilReleased, &blocked, 0, &id);
  ASSERT_NE(thread, 0u);
  EXPECT_NE(id, win::GetCurrentThreadId());

  win::DWORD code = 0;
  EXPECT_TRUE(win::GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, win::STILL_ACTIVE);
  EXPECT_EQ(win::WaitForSingleObject(thread, 0), win::WAIT_TIMEOUT);

  blocked.release.count_down();
  EXPECT_EQ(win::WaitForSingleObject(thread, kBoundMs), win::WAIT_OBJECT_0);
  EXPECT_EQ(blocked.seenId, id);
  EXPECT_TRUE(win::GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 77u);
  EXPECT_EQ(win::WaitForSingleObject(thread, 0), win::WAIT_OBJECT_0);  // stays signalled
  EXPECT_TRUE(win::CloseHandle(thread));
  EXPECT_FALSE(win::GetExitCodeThread(thread, &code));
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

win::DWORD SleepLong(void*) {
  win::Sleep(100'000);
  return 5;
}

// On the virtual clock a thread counts from its creation, so the creator's shorter time-out
// ends first and the thread's sleep after it, each at its own instant.
TEST(Thread, VirtualTimeKeepsTheOrderOfASleepAndATimeOut) {
  kiv::clock::UseVirtual(true);
  const std::uint64_t start = kiv::clock::NowMs();
  const win::HANDLE thread = win::CreateThread(nullptr, 0, SleepLong, nullptr, 0, nullptr);
  ASSERT_NE(thread, 0u);
  EXPECT_EQ(win::WaitForSingleObject(thread, 50'000), win::WAIT_TIMEOUT);
  EXPECT_EQ(kiv::clock::NowMs() - start, 50'000u);
  EXPECT_EQ(win::WaitForSingleObject(thread, win::INFINITE), win::WAIT_OBJECT_0);
  EXPECT_EQ(kiv::clock::NowMs() - start, 100'000u);
  win::CloseHandle(thread);
}

TEST(Thread, SuspendedStartIsRefused) {
  win::SetLastError(0);
  EXPECT_EQ(win::CreateThread(nullptr, 0, SleepLong, nullptr, win::CREATE_SUSPENDED, nullptr), 0u);
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_SUPPORTED);
}

TEST(Wait, MultipleObjectsReportTheLowestSignalledOrTimeOut) {
  kiv::clock::UseReal();
  Blocked running, finished;
  finished.release.count_down();
  const win::HANDLE handles[2] = {win::CreateThread(nullptr, 0, RunUntilReleased, &running, 0, nullptr),
                                  win::CreateThread(nullptr, 0, RunUntilReleased, &finished, 0, nullptr)};
  EXPECT_EQ(win::WaitForMultipleObjects(2, handles, win::FALSE, kBoundMs), win::WAIT_OBJECT_0 + 1);
  EXPECT_EQ(win::WaitForMultipleObjects(2, handles, win::TRUE, 0), win::WAIT_TIMEOUT);

  running.release.count_down();
  EXPECT_EQ(win::WaitForMultipleObjects(2, handles, win::TRUE, kBoundMs), win::WAIT_OBJECT_0);
  EXPECT_EQ(win::WaitForMultipleObjects(2, handles, win::FALSE, 0), win::WAIT_OBJECT_0);

  const win::HANDLE withBad[2] = {handles[0], 0x7FFFFFF0u};
  EXPECT_EQ(win::WaitForMultipleObjects(2, withBad, win::FALSE, 0), win::WAIT_FAILED);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
  EXPECT_EQ(win::WaitForMultipleObjects(0, handles, win::FALSE, 0), win::WAIT_FAILED);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_PARAMETER);
  for (win::HANDLE h : handles) win::CloseHandle(h);
}

// Objects without a ready descriptor (events of other layers) are looked at in turn.
TEST(Wait, ObjectsWithoutADescriptorAreLookedAtAgain) {
  struct Flag : kiv::handles::Waitable {
    win::DWORD Wait(win::DWORD) override { return set.load() ? win::WAIT_OBJECT_0 : win::WAIT_TIMEOUT; }
    std::atomic<bool> set{false};
  };
  kiv::clock::UseReal();
  auto flag = std::make_shared<Flag>();
  Blocked running;
  const win::HANDLE handles[2] = {win::CreateThread(nullptr, 0, RunUntilReleased, &running, 0, nullptr),
                                  kiv::handles::Insert(flag)};
  std::thread setter([&] { flag->set = true; });
  EXPECT_EQ(win::WaitForMultipleObjects(2, handles, win::FALSE, kBoundMs), win::WAIT_OBJECT_0 + 1);
  setter.join();
  running.release.count_down();
  EXPECT_EQ(win::WaitForSingleObject(handles[0], kBoundMs), win::WAIT_OBJECT_0);
  for (win::HANDLE h : handles) win::CloseHandle(h);
}

}  // namespace
