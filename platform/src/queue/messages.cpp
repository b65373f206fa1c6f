/*
 * Carries window messages between threads and processes and hands them out to message loops. A
 * posted message goes into the ThreadQueue of the window's thread, or through the transport when
 * this process does not hold the window, and the poster goes on at once. A sent message is a
 * direct procedure call for the caller's own window; otherwise the sender waits for a reply until
 * a deadline. The retrieval side works under the queue's mutex, delivers sent messages before it
 * looks at posted ones, and drops the mutex before it runs hooks or traces. Inner helpers return
 * error codes, which the public calls turn into the thread's last error.
 */
#include "platform/windows/messages.h"

#include <atomic>
#include <cassert>
#include <memory>
#include <optional>

#include "crossprocess/msg_transport.h"
#include "platform/clock/clock.h"
#include "platform/windows/input_idle.h"
#include "platform/base/lasterror.h"
#include "platform/process/thread.h"
#include "queue/thread_queue.h"
#include "crossprocess/window_registry.h"
#include "wintable/window_table.h"

namespace {

using namespace win;
using kiv::msgq::ThreadQueue;

// As a window filter this selects messages with no window. GetMessage has to exempt it from its
// ownership check, since it names no entry of the window table.
constexpr HWND kThreadMessagesOnly = static_cast<HWND>(-1);

// A procedure may well answer 0, so success is kept in `ok` and cannot be read from `result`.
struct Outcome {
  bool ok = false;
  LRESULT result = 0;
  DWORD error = 0;
};

DWORD messageTime() { return GetTickCount(); }

// Zero for both bounds means no filter; otherwise both ends are included. With 5 and 7, the
// messages 5, 6 and 7 pass.
bool inRange(UINT message, UINT filterMin, UINT filterMax) {
  return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

bool windowMatches(HWND messageWindow, HWND filter) {
  if (filter == kThreadMessagesOnly) return messageWindow == 0;
  return filter == 0 || messageWindow == filter;
}

// The first posted message that passes the filter.
bool takeFirstMatching(kiv::msgq::MessageRing& messages, MSG* out, HWND hwnd, UINT filterMin, UINT filterMax,
                       bool remove) {
  // The ring is scanned from its front, so messages that pass the filter come out in posting order
  // while the others keep their places. The erase invalidates the iterator, which is harmless
  // because the function returns right after it.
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
  // A posted message or a quit returns before *nextDue is written, so a caller may use the
  // deadline only after a false result.
  if (takeFirstMatching(q.posted, out, hwnd, filterMin, filterMax, remove)) return true;
  // Quit belongs to the thread and not to a window: a filter on one window hides it, and it stays
  // pending until a wider look.
  if (q.quitPosted && inRange(WM_QUIT, filterMin, filterMax) && (hwnd == 0 || hwnd == kThreadMessagesOnly)) {
    *out = MSG{0, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, messageTime(), {}};
    // Without removal the flag stays set, so the next look finds the same quit again.
    if (remove) q.quitPosted = false;
    return true;
  }
  *nextDue = kiv::clock::kNever;
  // When the filter shuts out WM_TIMER the deadline stays kNever, so the caller does not wake for
  // a timer it could not return.
  if (q.timers.empty() || !inRange(WM_TIMER, filterMin, filterMax)) return false;
  const std::uint64_t now = kiv::clock::NowMs();
  kiv::msgq::Timer* due = nullptr;
  for (auto& t : q.timers) {
    if (!windowMatches(t.hwnd, hwnd)) continue;
    // The most overdue timer wins, and on a tie the earlier one in the list. At now = 1000, timers
    // due at 950, 900 and 1200 give the one of 900, and *nextDue becomes 1200.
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
  kiv::msgq::TraceTaken(msg);
  // The 0 for WM_QUIT is what ends a GetMessage loop; PeekMessage ignores this result.
  return msg.message == WM_QUIT ? 0 : 1;
}

// Shared by all threads of the process: the exchange in GetMessage lets just one of them, once,
// report the process as idle.
std::atomic<bool> g_idleMarked{false};

// Runs the thread's idle hook (never inside itself); true when it asks to run again or left
// something in the queue.
bool runIdleHook(ThreadQueue& q) KIV_REQUIRES(q.mutex) {
  // Entered and left with the mutex held, but released in between, so whatever the caller knew
  // about the queue is stale afterwards.
  if (!q.idleHook || q.inIdleHook) return false;
  const std::size_t before = q.posted.size();
  q.mutex.unlock();
  // A GetMessage call made from within the hook reaches this function again and is turned away by
  // this flag.
  q.inIdleHook = true;
  // Held here while it runs (it may set another hook), and put back unless it did.
  const std::uint64_t set = q.idleHooksSet;
  // Moving the hook out keeps the running function alive even if it sets another one, which would
  // otherwise destroy it in mid-call.
  std::function<bool()> hook = std::move(q.idleHook);
  q.idleHook = {};
  const bool again = hook();
  // The counter is compared because an empty q.idleHook is ambiguous: the hook may have left it
  // alone or may have cleared it on purpose through SetIdleHook.
  if (q.idleHooksSet == set) q.idleHook = std::move(hook);
  q.inIdleHook = false;
  q.mutex.lock();
  // True sends GetMessage back to the top of its loop, so that work which arrived while the mutex
  // was free is seen before the thread waits.
  return again || q.posted.size() != before || q.quitPosted || !q.sent.empty();
}

// One observer for the whole process. The release store and the acquire load make what was set up
// before SetIdleObserver visible to the thread that calls it.
std::atomic<bool (*)()> g_idleObserver{nullptr};

// Runs the process's idle observer with the queue unlocked; true when it left something in the
// queue.
bool runIdleObserver(ThreadQueue& q) KIV_REQUIRES(q.mutex) {
  bool (*observer)() = g_idleObserver.load(std::memory_order_acquire);
  // The flag is shared with the idle hook, so neither of the two starts while the other is running
  // on this thread.
  if (observer == nullptr || q.inIdleHook) return false;
  const std::size_t before = q.posted.size();
  q.mutex.unlock();
  q.inIdleHook = true;
  const bool posted = observer();
  q.inIdleHook = false;
  q.mutex.lock();
  return posted || q.posted.size() != before || q.quitPosted || !q.sent.empty();
}

// A copy of WM_COPYDATA's data, so that the receiver never reads the sender's memory after a
// time-out has let the sender go on.
bool copyDataOf(UINT message, LPARAM lParam, std::optional<kiv::msgq::CopyData>& out) {
  // Other messages succeed with `out` left empty; false is kept for malformed WM_COPYDATA.
  if (message != WM_COPYDATA) return true;
  auto* cds = kiv::messages::ParamAs<const COPYDATASTRUCT>(lParam);
  // A null data pointer is accepted only with a length of 0, which yields an empty copy.
  if (!cds || (cds->cbData && !cds->lpData)) return false;
  kiv::msgq::CopyData data;
  data.value = cds->dwData;
  auto* bytes = static_cast<const std::uint8_t*>(cds->lpData);
  data.bytes.assign(bytes, bytes + cds->cbData);
  out = std::move(data);
  return true;
}

Outcome sendToThread(const std::shared_ptr<ThreadQueue>& target, HWND hwnd, UINT message, WPARAM wParam,
                     LPARAM lParam, UINT flags, std::uint64_t deadline) {
  // Checked before anything is queued, so a target that counts as hung never receives the message.
  if ((flags & SMTO_ABORTIFHUNG) && target->IsHung()) return {false, 0, ERROR_TIMEOUT};
  auto sent = std::make_shared<kiv::msgq::SentMessage>();
  sent->hwnd = hwnd;
  sent->message = message;
  sent->wParam = wParam;
  sent->lParam = lParam;
  if (!copyDataOf(message, lParam, sent->copyData)) return {false, 0, ERROR_INVALID_PARAMETER};
  auto reply = std::make_shared<kiv::msgq::ReplyWait>();
  // Held weakly, so that a message still waiting in the target does not keep the sender's queue
  // alive; a reply that comes after that queue is gone is dropped.
  std::weak_ptr<ThreadQueue> sender = kiv::msgq::CurrentShared();
  // The reply fields are written under the mutex of the sender's queue, not the target's. `reply`
  // is shared, so it outlives this function if the answer comes after the wait has ended.
  sent->complete = [reply, sender](LRESULT result, DWORD error) {
    auto q = sender.lock();
    if (!q) return;
    kiv::MutexLock guard(q->mutex);
    // Once the reply is marked abandoned, a late answer changes nothing and wakes nobody.
    if (reply->abandoned) return;
    reply->done = true;
    reply->result = result;
    reply->error = error;
    q->WakeLocked();
  };
  if (!target->Send(sent)) return {false, 0, ERROR_INVALID_WINDOW_HANDLE};
  if (!kiv::msgq::Current().WaitForReply(*reply, deadline, flags, nullptr)) return {false, 0, ERROR_TIMEOUT};
  if (reply->error) return {false, 0, reply->error};
  return {true, reply->result, 0};
}

// Sends to any window: a window of the calling thread is a call of its procedure.
Outcome sendOne(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, std::uint64_t deadline) {
  if (auto w = kiv::wintable::Find(hwnd)) {
    // Neither the flags nor the deadline apply here: the call lasts as long as the procedure runs.
    if (w->tid == GetCurrentThreadId()) {
      kiv::msgq::ForeignScope scope(false, 0);
      return {true, kiv::msgq::CallWindow(hwnd, message, wParam, lParam), 0};
    }
    // The window table entry can outlive its queue, and then the window counts as invalid.
    auto target = w->queue.lock();
    if (!target) return {false, 0, ERROR_INVALID_WINDOW_HANDLE};
    return sendToThread(target, hwnd, message, wParam, lParam, flags, deadline);
  }
  const UINT slot = kiv::winreg::SlotOf(hwnd);
  // A handle of this process that the table does not hold is refused here and not passed to the
  // transport. Slots run from 1 to kMaxSlot.
  if (hwnd == 0 || kiv::winreg::IsOwn(hwnd) || slot == 0 || slot > kiv::winreg::kMaxSlot)
    return {false, 0, ERROR_INVALID_WINDOW_HANDLE};
  if (!kiv::messages::CrossesProcesses(message)) return {false, 0, ERROR_INVALID_PARAMETER};
  std::optional<kiv::msgq::CopyData> data;
  if (!copyDataOf(message, lParam, data)) return {false, 0, ERROR_INVALID_PARAMETER};
  auto sent = kiv::transport::Send(hwnd, message, wParam, lParam, data ? &*data : nullptr, flags, deadline);
  return {sent.ok, sent.result, sent.error};
}

// A WM_TIMER of a timer with a procedure: the procedure, not the window.
LRESULT dispatchTimerProc(const MSG& msg) {
  // The message carries only a mark that a procedure exists, so it is looked up by window and id
  // at dispatch time. If the timer is gone by then, `proc` stays null and nothing is called.
  TIMERPROC proc = nullptr;
  {
    ThreadQueue& q = kiv::msgq::Current();
    kiv::MutexLock guard(q.mutex);
    for (const auto& t : q.timers)
      if (t.hwnd == msg.hwnd && t.id == msg.wParam) proc = t.proc;
  }
  // Called after the guard's block has ended, because a procedure may call PostQuitMessage, which
  // locks the same mutex.
  if (proc) proc(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
  return 0;
}

// Returns 0 or the error code, and leaves setting the last error to the caller; a broadcast drops
// the code.
DWORD postOne(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto w = kiv::wintable::Find(hwnd)) {
    auto q = w->queue.lock();
    return q && q->Post(MSG{hwnd, message, wParam, lParam, messageTime(), {}}) ? 0 : ERROR_INVALID_WINDOW_HANDLE;
  }
  const UINT slot = kiv::winreg::SlotOf(hwnd);
  if (kiv::winreg::IsOwn(hwnd) || slot == 0 || slot > kiv::winreg::kMaxSlot) return ERROR_INVALID_WINDOW_HANDLE;
  if (!kiv::messages::CrossesProcesses(message)) return ERROR_INVALID_PARAMETER;
  return kiv::transport::Post(hwnd, message, wParam, lParam);
}

}  // namespace

namespace win {

// Returns -1 for bad arguments, 0 for WM_QUIT and 1 for any other message.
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
  ThreadQueue& q = kiv::msgq::Current();
  kiv::UniqueLock lock(q.mutex);
  // Each step that may have let the mutex go restarts the loop, so the wait at the bottom is
  // reached only after a look at the queue that found nothing.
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
      kiv::inputidle::MarkIdle();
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
    // Set only around the wait and changed under the mutex, so it marks a thread waiting here and
    // not one busy in a hook.
    q.idleInGetMessage = true;
    q.Wait(nextDue);
    q.idleInGetMessage = false;
  }
}

}  // namespace win

namespace kiv::msgq {

// Overwrites the window and time in the caller's messages. A window of this process gets them in a
// single PostAll; for another process they go one by one, and those before a failure stay posted.
bool PostToWindow(HWND hwnd, std::span<MSG> messages) {
  const DWORD time = messageTime();
  for (MSG& msg : messages) {
    msg.hwnd = hwnd;
    msg.time = time;
  }
  if (auto w = kiv::wintable::Find(hwnd)) {
    auto q = w->queue.lock();
    return q && q->PostAll(messages);
  }
  for (const MSG& msg : messages)
    if (postOne(hwnd, msg.message, msg.wParam, msg.lParam) != 0) return false;
  return true;
}

}  // namespace kiv::msgq

namespace win {

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ThreadQueue& q = kiv::msgq::Current();
  kiv::UniqueLock lock(q.mutex);
  q.MarkLookLocked();
  q.DeliverSentLocked();
  // Required by takeLocked, but of no use here, since this call does not wait.
  std::uint64_t nextDue;
  const bool remove = (removeFlags & PM_REMOVE) != 0;
  if (!takeLocked(q, msg, hwnd, filterMin, filterMax, remove, &nextDue)) return FALSE;
  // Only a removed message is traced; one merely looked at would otherwise show up again when it
  // is taken.
  if (remove) {
    lock.unlock();
    taken(*msg);
  }
  return TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  // A non-zero lParam is takeLocked's mark for a timer with a procedure.
  if (msg->message == WM_TIMER && msg->lParam != 0) return dispatchTimerProc(*msg);
  // Another thread's window, or none: nothing is called.
  const auto w = kiv::wintable::Find(msg->hwnd);
  if (!w || w->tid != GetCurrentThreadId()) {
    // A thread message has no window, so returning 0 for it is no error.
    if (msg->hwnd != 0) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  kiv::msgq::ForeignScope scope(false, 0);
  return kiv::msgq::CallWindowUntraced(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Its lParam points to the sender's memory, which need not last until a posted message is read.
  if (message == WM_COPYDATA) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return FALSE;
  }
  if (hwnd == 0) return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    // A window that cannot be reached does not stop the broadcast or change its result.
    for (const auto& t : kiv::winreg::AllTopLevel()) postOne(t.hwnd, message, wParam, lParam);
    return TRUE;
  }
  if (DWORD error = postOne(hwnd, message, wParam, lParam)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  auto q = kiv::msgq::Find(threadId);
  if (!q || !q->Post(MSG{0, message, wParam, lParam, messageTime(), {}})) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

// Queues no message: takeLocked builds WM_QUIT from these two fields once no posted message passes
// the filter. A second call before that replaces the exit code.
void PostQuitMessage(INT exitCode) {
  ThreadQueue& q = kiv::msgq::Current();
  kiv::MutexLock guard(q.mutex);
  q.quitPosted = true;
  q.quitCode = exitCode;
}

// Waits without a deadline. A result of 0 may be the procedure's answer or a failure; only the
// failure sets the last error.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (const auto& t : kiv::winreg::AllTopLevel()) sendOne(t.hwnd, message, wParam, lParam, 0, kiv::clock::kNever);
    return 0;
  }
  Outcome o = sendOne(hwnd, message, wParam, lParam, 0, kiv::clock::kNever);
  if (!o.ok) SetLastError(o.error);
  return o.result;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           DWORD* result) {
  if (hwnd == HWND_BROADCAST) {
    // The deadline is computed anew for each window, so with 1000 ms and three silent windows the
    // call can take about three seconds.
    for (const auto& t : kiv::winreg::AllTopLevel())
      sendOne(t.hwnd, message, wParam, lParam, flags, kiv::clock::DeadlineAfterTimeout(timeoutMs));
    if (result) *result = 0;
    return TRUE;
  }
  Outcome o = sendOne(hwnd, message, wParam, lParam, flags, kiv::clock::DeadlineAfterTimeout(timeoutMs));
  if (!o.ok) {
    SetLastError(o.error);
    return 0;
  }
  // Written on success only; after a failure the caller's variable keeps its old content.
  if (result) *result = static_cast<DWORD>(o.result);
  return TRUE;
}

}  // namespace win

namespace kiv::messages {

void SetIdleObserver(bool (*observer)()) { g_idleObserver.store(observer, std::memory_order_release); }

void SetIdleHook(std::function<bool()> hook) {
  kiv::msgq::ThreadQueue& q = kiv::msgq::Current();
  assert(q.Owned());
  q.idleHook = std::move(hook);
  // Counted for an empty hook too, so runIdleHook notices when a running hook removes itself.
  ++q.idleHooksSet;
}

}  // namespace kiv::messages
