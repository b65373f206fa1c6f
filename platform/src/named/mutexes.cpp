/*
 * Provides recursive Windows-style mutexes, owned by a thread and optionally shared by name
 * between processes. Ownership has two levels: the owner field and condition variable settle it
 * among this process's threads, then for a named mutex an exclusive flock settles it among
 * processes. Acquire goes through them in that order, and the last matching Release gives up both.
 * An unnamed mutex has no lock file and stops at the first level.
 */
#include "platform/named/mutexes.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "named/named_presence.h"
#include "platform/clock/clock.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/process/thread.h"
#include "platform/clock/wait.h"

namespace {

using win::DWORD;

// Another process's owner shows only as a held flock; how often we look while it holds it.
constexpr std::uint64_t kForeignOwnerLookMs = 2;

struct MutexState {
  std::mutex lock;
  std::condition_variable released;
  DWORD owner = 0;  // thread id; set before the machine-wide lock is taken
  // Acquires not yet released; still 0 while the owner is waiting for the flock.
  win::UINT depth = 0;
  // Named mutexes only.
  std::unique_ptr<kiv::named::Presence> presence;
  // Declared after presence, so it is destroyed first, while this process still counts as a holder
  // of the name.
  kiv::UniqueFd ownership;  // exclusive flock while a thread of this process owns the mutex

  DWORD Acquire(DWORD timeoutMs) {
    const DWORD me = win::GetCurrentThreadId();
    const std::uint64_t deadline = kiv::clock::DeadlineAfterTimeout(timeoutMs);
    std::unique_lock guard(lock);
    if (owner == me) {
      // The owner never waits for itself: three acquires bring the depth to 3 and need three
      // releases.
      ++depth;
      return win::WAIT_OBJECT_0;
    }
    if (!kiv::clock::WaitUntil(guard, released, deadline, [&] { return owner == 0; })) return win::WAIT_TIMEOUT;
    owner = me;
    if (ownership) {
      // Polling without the lock lets other threads run into their own timeouts; owner is already
      // set, so none of them can get in.
      guard.unlock();
      // A flock belongs to the open file, which all threads here share, so it would not keep a
      // second thread out; owner does that.
      while (::flock(ownership.get(), LOCK_EX | LOCK_NB) != 0) {
        if (kiv::clock::NowMs() >= deadline) {
          guard.lock();
          // Hands the process's turn back, so that another waiting thread can try with its own
          // deadline.
          owner = 0;
          released.notify_one();
          return win::WAIT_TIMEOUT;
        }
        // The last sleep is cut to the deadline: with 1 ms left it lasts 1 ms, not 2.
        kiv::clock::Poll(nullptr, 0, std::min(deadline, kiv::clock::DeadlineAfter(kForeignOwnerLookMs)));
      }
      guard.lock();
    }
    depth = 1;
    return win::WAIT_OBJECT_0;
  }

  bool Release() {
    std::lock_guard guard(lock);
    if (owner != win::GetCurrentThreadId() || depth == 0) return false;
    if (--depth == 0) {
      // Must happen before another thread can become owner: that thread would lock the same open
      // file, and this unlock would then take the lock away from it.
      if (ownership) ::flock(ownership.get(), LOCK_UN);
      owner = 0;
      released.notify_one();
    }
    return true;
  }
};

struct MutexHandle : kiv::handles::Waitable {
  explicit MutexHandle(std::shared_ptr<MutexState> s) : state(std::move(s)) {}
  DWORD Wait(DWORD timeoutMs) override { return state->Acquire(timeoutMs); }
  std::shared_ptr<MutexState> state;
};

std::shared_ptr<MutexState> joinNamed(std::u16string_view name, kiv::named::OpenMode mode, bool* existed,
                                      DWORD* error) {
  static auto* table = new kiv::named::NamedTable<MutexState>("mutex");
  return table->Join(
      name, mode,
      [](MutexState& state, bool, const std::filesystem::path& base) {
        // A file of its own, since every holder keeps a shared lock on the .exist file and an
        // exclusive one could not be had there. Joining only opens it; Acquire locks it.
        state.ownership.reset(::open((base.string() + ".own").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        return static_cast<bool>(state.ownership);
      },
      {}, existed, error);
}

}  // namespace

namespace win {

HANDLE CreateMutex(const void*, BOOL initialOwner, LPCWSTR name) {
  return kiv::named::CreateHandle<MutexHandle>(
      name, [name](auto mode, bool* existed, DWORD* error) { return joinNamed(name, mode, existed, error); },
      [] { return std::make_shared<MutexState>(); },
      [initialOwner](MutexState& state, bool existed) {
        // Only the call that created the mutex gets initial ownership; otherwise the caller must
        // wait on the handle like anyone else.
        if (initialOwner && !existed) state.Acquire(INFINITE);
      });
}

HANDLE OpenMutex(DWORD, BOOL, LPCWSTR name) {
  return kiv::named::OpenHandle<MutexHandle>(
      name, [name](auto mode, bool* existed, DWORD* error) { return joinNamed(name, mode, existed, error); });
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto h = kiv::handles::Get<MutexHandle>(mutex);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!h->state->Release()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

}  // namespace win
