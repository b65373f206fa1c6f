#include "platform/windows/timers.h"

#include <algorithm>
#include <cassert>

#include "platform/clock/clock.h"
#include "platform/base/lasterror.h"
#include "messages/thread_queue.h"
#include "wintable/window_table.h"

namespace {

constexpr win::UINT kMinimumElapseMs = 10;  // USER_TIMER_MINIMUM
constexpr win::UINT kMaximumElapseMs = 0x7FFFFFFF;

// The queue of the thread the timer belongs to: the window's, or the caller's.
std::shared_ptr<kiv::messages::ThreadQueue> queueFor(win::HWND hwnd) {
  if (hwnd == 0) return kiv::messages::CurrentQueueShared();
  auto w = kiv::wintable::Find(hwnd);
  auto q = w ? w->queue.lock() : nullptr;
  if (!q) win::SetLastError(win::ERROR_INVALID_WINDOW_HANDLE);
  return q;
}

}  // namespace

namespace win {

UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, TIMERPROC proc) {
  auto q = queueFor(hwnd);
  if (!q) return 0;
  elapseMs = std::clamp(elapseMs, kMinimumElapseMs, kMaximumElapseMs);
  kiv::MutexLock guard(q->mutex);
  if (hwnd == 0) {
    // A new id that no thread timer of this thread has.
    auto taken = [&](UINT candidate) KIV_REQUIRES(q->mutex) {
      return std::any_of(q->timers.begin(), q->timers.end(),
                         [&](const kiv::messages::Timer& t) { return t.hwnd == 0 && t.id == candidate; });
    };
    assert(q->Owned());
    do {
      id = q->nextTimerId++;
    } while (id == 0 || taken(id));
  }
  kiv::messages::Timer timer{hwnd, id, elapseMs, kiv::clock::DeadlineAfter(elapseMs), proc};
  auto it = std::find_if(q->timers.begin(), q->timers.end(),
                         [&](const kiv::messages::Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it != q->timers.end())
    *it = timer;
  else
    q->timers.push_back(timer);
  q->WakeLocked();  // a waiting GetMessage takes the new deadline
  return hwnd != 0 && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  auto q = queueFor(hwnd);
  if (!q) return FALSE;
  kiv::MutexLock guard(q->mutex);
  auto removed = std::erase_if(q->timers, [&](const kiv::messages::Timer& t) { return t.hwnd == hwnd && t.id == id; });
  return removed ? TRUE : FALSE;
}

}  // namespace win
