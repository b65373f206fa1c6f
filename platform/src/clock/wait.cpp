/*
 * Implements the win32-style waits on top of Waitable objects looked up from handles. A single
 * wait goes straight to the object's own Wait; a multiple wait first resolves every handle, then
 * runs WaitAll or WaitAny against one shared deadline. The shared pointers keep the objects alive
 * until the wait returns.
 */
#include "platform/clock/wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"

namespace {

using kiv::handles::Waitable;

// Objects without a ready descriptor are looked at again this often (real milliseconds).
constexpr int kLookAgainMs = 10;

win::DWORD RemainingTimeout(std::uint64_t deadline) {
  if (deadline == kiv::clock::kNever) return win::INFINITE;
  const std::uint64_t now = kiv::clock::NowMs();
  // Capped one below INFINITE, so a distant but finite deadline cannot turn into an endless wait.
  return now >= deadline ? 0 : static_cast<win::DWORD>(std::min<std::uint64_t>(deadline - now, win::INFINITE - 1));
}

win::DWORD WaitAny(const std::vector<std::shared_ptr<Waitable>>& objects, std::uint64_t deadline) {
  std::vector<pollfd> fds;
  bool everyObjectHasFd = true;
  for (const auto& object : objects) {
    const int fd = object->ReadyFd();
    if (fd >= 0)
      fds.push_back({fd, POLLIN, 0});
    else
      everyObjectHasFd = false;
  }
  for (;;) {
    // Each pass tries the objects in order without blocking, so the lowest ready index wins: if
    // only the third is ready, the result is WAIT_OBJECT_0 + 2.
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const win::DWORD result = objects[i]->Wait(0);
      if (result == win::WAIT_OBJECT_0 || result == win::WAIT_ABANDONED) return result + static_cast<win::DWORD>(i);
      if (result == win::WAIT_FAILED) return result;
    }
    // Checked after the pass, so a zero timeout still tries each object once.
    if (kiv::clock::NowMs() >= deadline) return win::WAIT_TIMEOUT;
    int ready;
    if (everyObjectHasFd) {
      ready = kiv::clock::Poll(fds.data(), fds.size(), deadline);
    } else {
      const int slice = kiv::clock::RealSliceMs(deadline);
      ready = ::poll(fds.data(), fds.size(), slice < 0 ? kLookAgainMs : std::min(slice, kLookAgainMs));
    }
    // EINTR just starts another pass, which rechecks the objects and the deadline.
    if (ready < 0 && errno != EINTR) {
      win::SetLastError(win::ErrorFromErrno(errno));
      return win::WAIT_FAILED;
    }
  }
}

win::DWORD WaitAll(const std::vector<std::shared_ptr<Waitable>>& objects, std::uint64_t deadline) {
  win::DWORD result = win::WAIT_OBJECT_0;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Each wait gets only the time left: if the first uses 30 of 100 ms, the second gets about 70.
    const win::DWORD one = objects[i]->Wait(RemainingTimeout(deadline));
    if (one == win::WAIT_ABANDONED)
      result = win::WAIT_ABANDONED + static_cast<win::DWORD>(i);
    else if (one != win::WAIT_OBJECT_0)
      return one;
  }
  return result;
}

}  // namespace

namespace win {

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) {
  const auto object = kiv::handles::Get<Waitable>(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return object->Wait(timeoutMs);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  const std::uint64_t deadline = kiv::clock::DeadlineAfterTimeout(timeoutMs);
  std::vector<std::shared_ptr<Waitable>> objects;
  for (DWORD i = 0; i < count; ++i) {
    auto object = kiv::handles::Get<Waitable>(handles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }
  return waitAll ? WaitAll(objects, deadline) : WaitAny(objects, deadline);
}

}  // namespace win
