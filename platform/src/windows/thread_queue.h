// The message queue of one thread: posted messages, messages sent to its windows by other
// threads and processes, quit, timers, focus; and the one blocking wait of the message layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/clock/spin.h"
#include "platform/windows/messages.h"
#include "platform/windows/timers.h"
#include "platform/base/unique_fd.h"
#include "windows/posted_queue.h"
#include "windows/queue_lock.h"
#include "windows/window_table.h"

namespace kiv::msgq {

struct CopyData {
  win::DWORD value = 0;
  std::vector<std::uint8_t> bytes;
};

// A message sent (not posted) to a window of this thread by another thread or process. The
// thread hands it straight to the window procedure whenever it looks at its queue; complete
// runs exactly once, on this thread, with the result or an error.
struct SentMessage {
  win::HWND hwnd = 0;
  win::UINT message = 0;
  win::WPARAM wParam = 0;
  win::LPARAM lParam = 0;
  bool foreign = false;              // from another process: parameters are plain numbers
  std::optional<CopyData> copyData;  // WM_COPYDATA: the receiver's own copy
  std::function<void(win::LRESULT result, win::DWORD error)> complete;
};

struct Timer {
  win::HWND hwnd = 0;
  win::UINT id = 0;
  win::UINT elapseMs = 0;
  std::uint64_t due = 0;
  win::TIMERPROC proc = nullptr;
};

// Where the reply of a send arrives: set under the sender's queue lock.
struct ReplyWait {
  bool done = false;
  bool abandoned = false;  // the sender gave up; a late reply is dropped
  win::LRESULT result = 0;
  win::DWORD error = 0;
};

// A connection a waiting sender must read while it waits (the reply of another process comes
// on it).
class ReplySource {
 public:
  virtual ~ReplySource() = default;
  virtual int fd() const = 0;
  // Called without the queue lock when fd() is readable.
  virtual void OnReadable() = 0;
};

// A connection from another process that this thread reads while it waits, when the messages
// on it go to this thread's windows (see msg_transport.cpp).
class IncomingLink {
 public:
  virtual ~IncomingLink() = default;
  virtual int fd() const = 0;
  virtual bool closed() const = 0;
  // Reads and hands on what the connection holds; any thread, one reader at a time.
  virtual void Serve() = 0;
};

class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
 public:
  explicit ThreadQueue(win::DWORD tid);

  win::DWORD tid() const { return tid_; }

  // From any thread. False when the thread has ended. A post from another process passes
  // `acknowledge`, which runs under the lock once the message is queued: its sender hears of
  // the post before this thread can take it (a WM_CLOSE may end the process at once). Another
  // thread's post goes through the queue's inbox without the lock while the inbox has room.
  bool Post(const win::MSG& msg, const std::function<void()>& acknowledge = nullptr);
  // Several messages in their order, under one lock and with one wake-up.
  bool PostAll(std::span<const win::MSG> messages);
  bool Send(std::shared_ptr<SentMessage> sent);

  // Wakes the thread if it waits; call with mutex held.
  void WakeLocked();

  // Owner thread only, with the lock held: blocks until woken, the clock's deadline, or fd
  // readable (returns true then). The lock is released while blocked.
  bool Wait(std::unique_lock<QueueLock>& lock, std::uint64_t deadline, int fd = -1);

  // Owner thread: hands every waiting sent message to its window (lock held; released around
  // each call). True when it handled any.
  bool DeliverSentLocked(std::unique_lock<QueueLock>& lock);

  // Owner thread: waits for a reply, handling sends to this thread meanwhile unless
  // SMTO_BLOCK. False on time-out (the reply is then marked abandoned).
  bool WaitForReply(ReplyWait& reply, std::uint64_t deadline, win::UINT flags, ReplySource* source);

  // A thread that has not looked at its queue for five seconds while not waiting in
  // GetMessage counts as hung (SMTO_ABORTIFHUNG).
  bool IsHung() const;

  // Thread ends: sends still waiting fail, windows go.
  void Shutdown();

  // Links this thread polls while it waits (any thread may add or remove).
  void AddLink(std::shared_ptr<IncomingLink> link);
  void RemoveLink(const IncomingLink* link);
  // The listener's question before it reads a link of this thread: true when this thread
  // waits (it reads the link itself on waking; it is told to look at all its links).
  bool LeaveLinkToWaiter();

  mutable QueueLock mutex;
  // Guarded by mutex:
  PostedQueue posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quitPosted = false;
  win::INT quitCode = 0;
  bool alive = true;
  bool idleInGetMessage = false;
  // Written by the owner thread also without the lock (IsHung reads it under the lock).
  std::atomic<std::uint64_t> lastLookMs{0};
  // sent is not empty: set with it under the lock, read by the owner thread without it.
  std::atomic<bool> sentWaiting{false};
  // Owner thread only:
  // Posted messages older than all in `posted`: moved out of it together in one look, or the
  // thread's own posts while `posted` held none. The thread takes them one by one without the
  // lock while no sent message waits.
  MessageRing ahead;
  win::HWND focus = 0;
  win::UINT nextTimerId = 1;
  // kiv::messages::SetIdleHook's hook; idleHooksSet moves with every SetIdleHook.
  std::function<bool()> idleHook;
  std::uint64_t idleHooksSet = 0;
  bool inIdleHook = false;
  // The thread's windows, as the window table holds them (see wintable::OwnedByCaller).
  kiv::wintable::OwnWindows ownWindows;

 private:
  // Host time a waiting thread stays awake for a hand-over before it sleeps: learnt from the
  // hand-overs before (a read of a laser takes longer than the least), never past the wait's end.
  static constexpr std::uint64_t kHandOverSpinMinNs = 10'000;
  static constexpr std::uint64_t kHandOverSpinMaxNs = 150'000;
  std::uint64_t HandOverSpinNs(std::uint64_t deadline) const;

  // Post's road through the inbox; false when it is full or the thread has ended.
  bool PostWithoutLock(const win::MSG& msg);
  // The owner thread's own posts, lock held.
  void PostOwnLocked(std::span<const win::MSG> messages);

  const win::DWORD tid_;
  UniqueFd wake_;
  // Moves with every wake-up (under mutex); a spinning waiter watches it without the lock.
  std::atomic<std::uint64_t> arrivals_{0};
  std::atomic<int> posterCpu_{-1};  // where the last post came from
  // Set (under mutex) while the thread sleeps in Wait; read by a post without the lock.
  std::atomic<bool> waiting_{false};
  std::atomic<bool> open_{true};  // `alive`, for a post without the lock
  kiv::clock::SpinBudget handOverSpin_{kHandOverSpinMinNs, kHandOverSpinMaxNs};  // owner thread only
  std::vector<std::shared_ptr<IncomingLink>> links_;
  bool linkLeftToUs_ = false;
};

// The calling thread's queue once it has one. Read for every message, so a plain value that
// needs no first-use guard, in the initial-exec model (no look-up call for a shared library's
// thread-locals: the library is loaded with the program, and a later dlopen has the static
// reserve).
[[gnu::tls_model("initial-exec")]] extern constinit thread_local ThreadQueue* t_current;

// The calling thread's queue, created at first use.
std::shared_ptr<ThreadQueue> CurrentShared();
inline ThreadQueue& Current() {
  if (ThreadQueue* q = t_current) [[likely]] return *q;
  return *CurrentShared();
}
// The calling thread's queue when it has one.
inline ThreadQueue* CurrentIfAny() { return t_current; }
std::shared_ptr<ThreadQueue> Find(win::DWORD tid);
// Posts messages to one window in their order (keys typed in one go), stamped with one time:
// under one lock of its queue when it is a window of this process. False when it is no window.
bool PostToWindow(win::HWND hwnd, std::span<win::MSG> messages);

// Calls the window procedure of a window of this thread for a sent message (the thread's message
// trace sees it first); 0 for an unknown window.
win::LRESULT CallWindow(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// The same for a posted message that was traced when the queue handed it out.
win::LRESULT CallWindowUntraced(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// The thread has a message trace (kiv::messages::SetMessageTrace); TraceSent shows it a message.
[[gnu::tls_model("initial-exec")]] extern constinit thread_local bool t_traced;
void TraceSent(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// Shows a message the queue hands out (GetMessage, PeekMessage with PM_REMOVE) to the thread's
// message trace.
void TraceTaken(const win::MSG& msg);

// Marks the handling of a message from another process, during which only the receiver's own
// token (the copy of WM_COPYDATA's data) resolves: the sender's numbers name nothing here.
// Set for the handling of a message from another process, with the receiver's own token.
[[gnu::tls_model("initial-exec")]] extern constinit thread_local bool t_foreign;
[[gnu::tls_model("initial-exec")]] extern constinit thread_local win::HANDLE t_ownToken;

class ForeignScope {
 public:
  ForeignScope(bool foreign, win::HANDLE ownToken) : savedForeign_(t_foreign), savedToken_(t_ownToken) {
    t_foreign = foreign;
    t_ownToken = ownToken;
  }
  ~ForeignScope() {
    t_foreign = savedForeign_;
    t_ownToken = savedToken_;
  }
  ForeignScope(const ForeignScope&) = delete;
  ForeignScope& operator=(const ForeignScope&) = delete;
  static bool Allows(win::HANDLE token) { return !t_foreign || token == t_ownToken; }

 private:
  bool savedForeign_;
  win::HANDLE savedToken_;
};

// The owner thread's reference to the window's procedure, taken anew after it was replaced.
void RenewProc(kiv::wintable::OwnWindow& own);
// The procedures let go while window procedures ran, once the outermost has returned.
void ReleaseRetired(kiv::wintable::OwnWindows& list);

// A window procedure call of the thread under way: the procedures let go meanwhile are kept until
// the outermost has returned.
struct CallDepth {
  kiv::wintable::OwnWindows& list;
  explicit CallDepth(kiv::wintable::OwnWindows& l) : list(l) { ++list.callDepth; }
  ~CallDepth() {
    if (--list.callDepth == 0 && !list.retired.empty()) ReleaseRetired(list);
  }
  CallDepth(const CallDepth&) = delete;
  CallDepth& operator=(const CallDepth&) = delete;
};

// Calls the procedure of a window of the calling thread whose entry the caller found. Inline:
// every message to an own window comes this way, sent or dispatched.
inline win::LRESULT CallOwnWindow(kiv::wintable::OwnWindow& own, win::HWND hwnd, win::UINT message,
                                  win::WPARAM wParam, win::LPARAM lParam) {
  if (own.window->procVersion.load(std::memory_order_acquire) != own.procVersion) RenewProc(own);
  // Held by the entry, or by the list's retired ones should the call replace it or end the window.
  const kiv::wintable::WindowProc* proc = own.proc.get();
  if (proc == nullptr || !*proc) return 0;
  const CallDepth depth(*kiv::wintable::t_ownWindows);
  return (*proc)(hwnd, message, wParam, lParam);
}

// CallOwnWindow for a call the thread makes itself (its own send or dispatch), in which the
// process's pointer tokens resolve again should it handle a message from another process.
win::LRESULT CallOwnWindowLeavingForeign(kiv::wintable::OwnWindow& own, win::HWND hwnd, win::UINT message,
                                         win::WPARAM wParam, win::LPARAM lParam);
inline win::LRESULT CallOwnWindowFromThread(kiv::wintable::OwnWindow& own, win::HWND hwnd, win::UINT message,
                                            win::WPARAM wParam, win::LPARAM lParam) {
  if (t_foreign) [[unlikely]] return CallOwnWindowLeavingForeign(own, hwnd, message, wParam, lParam);
  return CallOwnWindow(own, hwnd, message, wParam, lParam);
}

// A message the calling thread sends to a window of its own: its trace sees it, then the window.
inline win::LRESULT SendToOwnWindow(kiv::wintable::OwnWindow& own, win::HWND hwnd, win::UINT message,
                                    win::WPARAM wParam, win::LPARAM lParam) {
  if (t_traced) [[unlikely]] TraceSent(hwnd, message, wParam, lParam);
  return CallOwnWindowFromThread(own, hwnd, message, wParam, lParam);
}

// The usual road of a message the calling thread sends or dispatches to a window of its own, in
// one piece and with a small frame: the window is the one its recent slot names, the thread
// neither traces its messages nor handles one from another process, and the procedure it holds
// is the window's. Anything else goes to `other` with the same arguments (SendMessage's or
// DispatchMessage's full road), so that no call before the procedure's keeps them.
template <win::LRESULT (*other)(win::HWND, win::UINT, win::WPARAM, win::LPARAM)>
inline win::LRESULT CallRecentOwnWindowOr(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                          win::LPARAM lParam) {
  kiv::wintable::OwnWindows* list = kiv::wintable::t_ownWindows;
  if (list != nullptr && hwnd != 0 && !(t_traced | t_foreign)) [[likely]] {
    const kiv::wintable::OwnWindows::Recent& recent = list->RecentSlot(hwnd);
    if (recent.hwnd == hwnd && !recent.window->removed.load(std::memory_order_acquire) &&
        recent.window->procVersion.load(std::memory_order_acquire) == recent.entry->procVersion) [[likely]] {
      const kiv::wintable::WindowProc* proc = recent.entry->proc.get();
      if (proc == nullptr || !*proc) return 0;
      const CallDepth depth(*list);
      return (*proc)(hwnd, message, wParam, lParam);
    }
  }
  return other(hwnd, message, wParam, lParam);
}

// Window-table side of a thread's end: its windows go without messages.
void ForgetThreadWindows(win::DWORD tid);

}  // namespace kiv::msgq
