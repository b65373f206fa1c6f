// Mutexes, events and file mappings, within a process and between processes of a machine.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "msg_test_support.h"
#include "platform/named/events.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/named/mappings.h"
#include "platform/named/mutexes.h"
#include "platform/clock/wait.h"

namespace {

using namespace win;
using kivtest::Child;

class SyncObjects : public kivtest::PeerLogTest {};

TEST_F(SyncObjects, MutexIsRecursivePerThreadAndReleasedOnlyByItsOwner) {
  // TRUE makes this thread the owner from the start. The wait below succeeds at once and adds a
  // second hold, so two releases are needed before another thread can get the mutex.
  HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
  ASSERT_NE(m, 0u);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  DWORD otherWait = 0;
  BOOL otherRelease = TRUE;
  // The join comes before the results are read, so the plain locals need no lock.
  std::thread([&] {
    otherWait = WaitForSingleObject(m, 10);
    otherRelease = ReleaseMutex(m);
  }).join();
  EXPECT_EQ(otherWait, WAIT_TIMEOUT);
  EXPECT_FALSE(otherRelease);
  EXPECT_TRUE(ReleaseMutex(m));
  std::thread([&] { otherWait = WaitForSingleObject(m, 10); }).join();
  EXPECT_EQ(otherWait, WAIT_TIMEOUT) << "held twice, released once";
  EXPECT_TRUE(ReleaseMutex(m));
  // Both holds are gone by now, so even the former owner is refused.
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  std::thread([&] {
    otherWait = WaitForSingleObject(m, 1000);
    // This thread took the mutex with its wait and must give it back before it ends.
    ReleaseMutex(m);
  }).join();
  EXPECT_EQ(otherWait, WAIT_OBJECT_0);
  CloseHandle(m);
}

TEST_F(SyncObjects, NamedMutexExistsWhileAnyProcessHoldsIt) {
  EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, u"KivLog"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  Child holder({"hold-mutex", "KivLog"});
  // The log line shows that the child already owns the mutex. Without this wait the CreateMutex
  // below could come first and make this process the owner.
  ASSERT_TRUE(kivtest::WaitFor([&] { return kivtest::ReadFile(log_) == "held\n"; }));
  // The name exists already, so asking for initial ownership has no effect: the call returns a
  // handle, and the wait below times out.
  HANDLE m = CreateMutex(nullptr, TRUE, u"KivLog");
  ASSERT_NE(m, 0u);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(m, 20), WAIT_TIMEOUT) << "the other process owns it";

  // The child is killed without releasing anything, and the wait is still expected to give plain
  // WAIT_OBJECT_0.
  holder.Kill9();
  EXPECT_EQ(WaitForSingleObject(m, 10000), WAIT_OBJECT_0) << "a process that dies lets go of it";
  EXPECT_TRUE(ReleaseMutex(m));
  HANDLE again = CreateMutex(nullptr, FALSE, u"KivLog");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << "this process still holds a handle";
  CloseHandle(again);
  CloseHandle(m);
  // Both handles of this process are closed and the child is dead, so nothing keeps the old object
  // under this name.
  HANDLE fresh = CreateMutex(nullptr, FALSE, u"KivLog");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "the last handle closed: a new mutex";
  CloseHandle(fresh);
}

TEST_F(SyncObjects, AutoResetEventReleasesOneWaiterEvenIfResetAtOnce) {
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> woken{0};
  std::atomic<pid_t> tids[2] = {0, 0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i)
    waiters.emplace_back([&, i] {
      // Publishes the kernel's thread id, so the test can check that this thread is really asleep
      // and not merely started.
      tids[i] = ::gettid();
      if (WaitForSingleObject(e, 1000) == WAIT_OBJECT_0) ++woken;
    });
  ASSERT_TRUE(kivtest::WaitFor([&] { return tids[0] && tids[1] && kivtest::IsSleeping(tids[0]) && kivtest::IsSleeping(tids[1]); }));
  // With both threads blocked, SetEvent has to hand the signal to one of them at once, because
  // ResetEvent follows immediately. The other sleeps out its 1000 ms and does not count, which
  // leaves woken at 1.
  SetEvent(e);
  ResetEvent(e);
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 1);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "the wait took the signal";
  CloseHandle(e);
}

TEST_F(SyncObjects, ManualResetEventStaysSetForEveryone) {
  HANDLE e = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  ResetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST_F(SyncObjects, NamedEventIsSetAcrossProcesses) {
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, u"LZRScanningEvent");
  Child waiter({"wait-event", "LZRScanningEvent", "10000"});
  // The log line alone would only show that the child is about to wait. Setting and resetting the
  // event before it sleeps would lose the signal, so its sleeping state is checked too.
  ASSERT_TRUE(kivtest::WaitFor([&] { return kivtest::ReadFile(log_) == "waiting\n" && kivtest::IsSleeping(waiter.pid()); }));
  SetEvent(e);
  ResetEvent(e);  // as the driver does: the waiting reader has it already
  EXPECT_EQ(waiter.Wait(), 0);
  HANDLE opened = OpenEvent(EVENT_MODIFY_STATE, FALSE, u"LZRScanningEvent");
  EXPECT_NE(opened, 0u);
  CloseHandle(opened);
  CloseHandle(e);
  // The name goes with the last handle, the child having exited before.
  EXPECT_EQ(OpenEvent(EVENT_MODIFY_STATE, FALSE, u"LZRScanningEvent"), 0u);
}

TEST_F(SyncObjects, NamedMappingIsSharedAndKeepsItsSize) {
  HANDLE m = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, u"LzrOptions");
  ASSERT_NE(m, 0u);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // A length of 0 maps everything from the offset to the end, here all 4096 bytes.
  auto* view = static_cast<std::uint32_t*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view[0], 0u) << "new memory is zero-filled";
  view[0] = 41;

  // The child opens the mapping by name and adds one to the first number, so 41 becomes 42 in this
  // view without any call here.
  Child bump({"mapping", "LzrOptions"});
  EXPECT_EQ(bump.Wait(), 0);
  EXPECT_EQ(view[0], 42u);

  HANDLE same = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, u"LzrOptions");
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  auto* whole = static_cast<std::uint32_t*>(MapViewOfFile(same, FILE_MAP_READ, 0, 0, 4096));
  ASSERT_NE(whole, nullptr) << "the existing 4096 bytes, not the 64 asked for";
  EXPECT_EQ(whole[0], 42u);
  // Offset 4096 is the very end, so no byte is left to map. Offset 100 lies inside but is not on
  // an allocation boundary, which has an error code of its own.
  EXPECT_EQ(MapViewOfFile(same, FILE_MAP_READ, 0, 4096, 0), nullptr);
  EXPECT_EQ(MapViewOfFile(same, FILE_MAP_READ, 0, 100, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);

  CloseHandle(same);
  CloseHandle(m);
  EXPECT_EQ(view[0], 42u) << "a view keeps the mapping alive";
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(UnmapViewOfFile(whole));
  // The address was unmapped two lines above, so a second attempt has to fail.
  EXPECT_FALSE(UnmapViewOfFile(view));
  Child late({"mapping", "LzrOptions"});
  EXPECT_EQ(late.Wait(), 1) << "gone with its last handle and view";
}

}  // namespace
