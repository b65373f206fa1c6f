#include "platform/messages/message_queue.h"

#include <atomic>
#include <cassert>
#include <memory>

#include "messages/thread_queue.h"
#include "platform/base/lasterror.h"
#include "platform/clock/clock.h"
#include "platform/messages/input_idle.h"
#include "platform/process/thread.h"
#include "wintable/window_table.h"

namespace {

using namespace win;
using kiv::messages::ThreadQueue;

constexpr HWND kThreadMessagesOnly = static_cast<HWND>(-1);

DWORD messageTime() { return GetTickCount(); }

bool inRange(UINT message, UINT filterMin, UINT filterMax) {
  return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

bool windowMatches(HWND messageWindow, HWND filter) {
  if (filter == kThreadMessagesOnly) return messageWindow == 0;
  return filter == 0 || messageWindow == filter;
}

// The first posted message that passes the filter.
bool takeFirstMatching(kiv::messages::MessageRing& messages, MSG* out, HWND hwnd, UINT filterMin, UINT filterMax,
                       bool remove) {
  for (auto it = messages.begin(); it != messages.end(); ++it) {
    if (!inRange(it->message, filterMin, filterMax) || !windowMatches(it->hwnd, hwnd)) continue;
    *out = *it;
    if (remove) messages.erase(it);
    return true;
  }
  return false;
}

// One look at the queue: posted messages first, then quit, then a due timer. *nextDue receives
// the earliest timer deadline still to come.
bool takeLocked(ThreadQueue& q, MSG* out, HWND hwnd, UINT filterMin, UINT filterMax, bool remove,
                std::uint64_t* nextDue) KIV_REQUIRES(q.mutex) {
  if (takeFirstMatching(q.posted, out, hwnd, filterMin, filterMax, remove)) return true;
  if (q.quitPosted && inRange(WM_QUIT, filterMin, filterMax) && (hwnd == 0 || hwnd == kThreadMessagesOnly)) {
    *out = MSG{0, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, messageTime(), {}};
    if (remove) q.quitPosted = false;
    return true;
  }
  *nextDue = kiv::clock::kNever;
  if (q.timers.empty() || !inRange(WM_TIMER, filterMin, filterMax)) return false;
  const std::uint64_t now = kiv::clock::NowMs();
  kiv::messages::Timer* due = nullptr;
  for (auto& t : q.timers) {
    if (!windowMatches(t.hwnd, hwnd)) continue;
    if (t.due <= now && (!due || t.due < due->due)) due = &t;
    if (t.due > now) *nextDue = std::min(*nextDue, t.due);
  }
  if (!due) return false;
  *out = MSG{due->hwnd, WM_TIMER, due->id, due->proc ? 1 : 0, messageTime(), {}};
  // Counted from now, not from the missed due time: one WM_TIMER however late the thread is.
  if (remove) due->due = now + due->elapseMs;
  return true;
}

// A message the queue hands out goes to the thread's trace, with the queue unlocked (the trace
// may look at windows); GetMessage's result for it.
BOOL taken(const MSG& msg) {
  kiv::messages::TraceTaken(msg);
  return msg.message == WM_QUIT ? 0 : 1;
}

std::atomic<bool> g_idleMarked{false};

// Runs the thread's idle hook (never inside itself); true when it asks to run again or left
// something in the queue.
bool runIdleHook(ThreadQueue& q) KIV_REQUIRES(q.mutex) {
  if (!q.idleHook || q.inIdleHook) return false;
  const std::size_t before = q.posted.size();
  q.mutex.unlock();
  q.inIdleHook = true;
  // Held here while it runs (it may set another hook), and put back unless it did.
  const std::uint64_t set = q.idleHooksSet;
  std::function<bool()> hook = std::move(q.idleHook);
  q.idleHook = {};
  const bool again = hook();
  if (q.idleHooksSet == set) q.idleHook = std::move(hook);
  q.inIdleHook = false;
  q.mutex.lock();
  return again || q.posted.size() != before || q.quitPosted || !q.sent.empty();
}

std::atomic<bool (*)()> g_idleObserver{nullptr};

// Runs the process's idle observer with the queue unlocked; true when it left something in the
// queue.
bool runIdleObserver(ThreadQueue& q) KIV_REQUIRES(q.mutex) {
  bool (*observer)() = g_idleObserver.load(std::memory_order_acquire);
  if (observer == nullptr || q.inIdleHook) return false;
  const std::size_t before = q.posted.size();
  q.mutex.unlock();
  q.inIdleHook = true;
  const bool posted = observer();
  q.inIdleHook = false;
  q.mutex.lock();
  return posted || q.posted.size() != before || q.quitPosted || !q.sent.empty();
}

// A WM_TIMER of a timer with a procedure: the procedure, not the window.
LRESULT dispatchTimerProc(const MSG& msg) {
  TIMERPROC proc = nullptr;
  {
    ThreadQueue* q = kiv::messages::CurrentQueue();
    if (q == nullptr) return 0;
    kiv::MutexLock guard(q->mutex);
    for (const auto& t : q->timers)
      if (t.hwnd == msg.hwnd && t.id == msg.wParam) proc = t.proc;
  }
  if (proc) proc(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
  return 0;
}

}  // namespace

namespace win {

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (hwnd != 0 && hwnd != kThreadMessagesOnly) {
    auto w = kiv::wintable::Find(hwnd);
    if (!w || w->tid != GetCurrentThreadId()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return -1;
    }
  }
  ThreadQueue* queue = kiv::messages::CurrentQueue();
  if (queue == nullptr) return -1;
  ThreadQueue& q = *queue;
  kiv::UniqueLock lock(q.mutex);
  for (;;) {
    q.MarkLookLocked();
    if (!q.sent.empty() && q.DeliverSentLocked()) continue;
    std::uint64_t nextDue = kiv::clock::kNever;
    if (takeLocked(q, msg, hwnd, filterMin, filterMax, true, &nextDue)) {
      lock.unlock();
      return taken(*msg);
    }
    if (!g_idleMarked.exchange(true)) {
      lock.unlock();
      kiv::messages::MarkInputIdle();
      lock.lock();
      continue;
    }
    if (runIdleHook(q)) continue;
    // The hook may have started a timer that is due already.
    if (q.idleHook && takeLocked(q, msg, hwnd, filterMin, filterMax, true, &nextDue)) {
      lock.unlock();
      return taken(*msg);
    }
    if (runIdleObserver(q)) continue;
    q.idleInGetMessage = true;
    q.Wait(nextDue);
    q.idleInGetMessage = false;
  }
}

}  // namespace win

namespace win {

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ThreadQueue* queue = kiv::messages::CurrentQueue();
  if (queue == nullptr) return FALSE;
  ThreadQueue& q = *queue;
  kiv::UniqueLock lock(q.mutex);
  q.MarkLookLocked();
  q.DeliverSentLocked();
  std::uint64_t nextDue;
  const bool remove = (removeFlags & PM_REMOVE) != 0;
  if (!takeLocked(q, msg, hwnd, filterMin, filterMax, remove, &nextDue)) return FALSE;
  if (remove) {
    lock.unlock();
    taken(*msg);
  }
  return TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) return dispatchTimerProc(*msg);
  // Another thread's window, or none: nothing is called.
  const auto w = kiv::wintable::Find(msg->hwnd);
  if (!w || w->tid != GetCurrentThreadId()) {
    if (msg->hwnd != 0) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  kiv::messages::ForeignScope scope(false, 0);
  return kiv::messages::CallWindowUntraced(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  auto q = kiv::messages::FindQueue(threadId);
  if (!q || !q->Post(MSG{0, message, wParam, lParam, messageTime(), {}})) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

void PostQuitMessage(INT exitCode) {
  ThreadQueue* q = kiv::messages::CurrentQueue();
  if (q == nullptr) return;
  kiv::MutexLock guard(q->mutex);
  q->quitPosted = true;
  q->quitCode = exitCode;
}

}  // namespace win

namespace kiv::messages {

void SetIdleObserver(bool (*observer)()) { g_idleObserver.store(observer, std::memory_order_release); }

void SetIdleHook(std::function<bool()> hook) {
  ThreadQueue* q = CurrentQueue();
  if (q == nullptr) return;
  assert(q->Owned());
  q->idleHook = std::move(hook);
  ++q->idleHooksSet;
}

}  // namespace kiv::messages
