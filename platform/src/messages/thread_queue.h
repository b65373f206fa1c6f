// The message queue of one thread: posted messages, messages sent to its windows by other
// threads and processes, quit, timers, focus; and the one blocking wait of the message layer.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/messages/message_queue.h"
#include "platform/base/unique_fd.h"
#include "platform/base/locking.h"
#include "messages/message_ring.h"

namespace kiv::messages {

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

class ThreadQueue;

// A connection from another process whose messages go to windows of one thread. That thread
// reads it itself while it waits, so a message to an idle window needs no other thread; the
// listener reads it while the thread is busy, so a busy thread never holds up the posts on it.
// Who reads is settled under the thread's queue lock (see ListenerTakes): one at a time.
class IncomingLink {
 public:
  virtual ~IncomingLink() = default;
  virtual int fd() const = 0;
  virtual bool closed() const = 0;
  // Reads and hands on what the connection holds; only its one reader calls it. The queue of
  // the window its last message went to (null for none).
  virtual std::shared_ptr<ThreadQueue> Serve() = 0;
};

class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
 public:
  // `wake` is what a post writes to wake the thread from its wait.
  ThreadQueue(win::DWORD tid, UniqueFd wake);

  win::DWORD tid() const { return tid_; }
  // The calling thread is the queue's own (what only it may touch, it touches without the lock).
  bool Owned() const;

  // From any thread, in the order the posts were made. False when the thread has ended. A post
  // from another process passes `acknowledge`, which runs under the lock once the message is
  // queued: its sender hears of the post before this thread can take it (a WM_CLOSE may end the
  // process at once).
  bool Post(const win::MSG& msg, const std::function<void()>& acknowledge = nullptr) KIV_EXCLUDES(mutex);
  // Several messages in their order, under one lock and with one wake-up.
  bool PostAll(std::span<const win::MSG> messages) KIV_EXCLUDES(mutex);
  bool Send(std::shared_ptr<SentMessage> sent) KIV_EXCLUDES(mutex);

  // Wakes the thread if it waits.
  void WakeLocked() KIV_REQUIRES(mutex);

  // Owner thread only: blocks until woken, the clock's deadline, or fd readable (returns true
  // then). The lock is released while blocked.
  bool Wait(std::uint64_t deadline, int fd = -1) KIV_REQUIRES(mutex);

  // Owner thread: hands every waiting sent message to its window (the lock is released around
  // each call). True when it handled any.
  bool DeliverSentLocked() KIV_REQUIRES(mutex);

  // Owner thread: waits for a reply, handling sends to this thread meanwhile unless
  // SMTO_BLOCK. False on time-out (the reply is then marked abandoned).
  bool WaitForReply(ReplyWait& reply, std::uint64_t deadline, win::UINT flags, ReplySource* source) KIV_EXCLUDES(mutex);

  // A thread that has not looked at its queue for five seconds while not waiting in
  // GetMessage counts as hung (SMTO_ABORTIFHUNG).
  bool IsHung() const KIV_EXCLUDES(mutex);
  // The thread looks at its queue now.
  void MarkLookLocked() KIV_REQUIRES(mutex);

  // Thread ends: sends still waiting fail, windows go.
  void Shutdown() KIV_EXCLUDES(mutex);

  // The links this thread reads while it waits: the listener gives one to the thread its
  // messages went to, and takes it back to give it to another (false, and it stays, while this
  // thread reads it).
  void AddLink(std::shared_ptr<IncomingLink> link) KIV_EXCLUDES(mutex);
  bool RemoveLink(const IncomingLink* link) KIV_EXCLUDES(mutex);
  // The listener's turn at a link of this thread that has bytes: true when the listener reads
  // it now, as its one reader until ListenerDone; false when this thread reads them (it waits
  // on the link, or reads it already and then reads it once more).
  bool ListenerTakes(const IncomingLink* link) KIV_EXCLUDES(mutex);
  void ListenerDone(const IncomingLink* link) KIV_EXCLUDES(mutex);

  mutable kiv::Mutex mutex;
  MessageRing posted KIV_GUARDED_BY(mutex);
  std::deque<std::shared_ptr<SentMessage>> sent KIV_GUARDED_BY(mutex);
  std::vector<Timer> timers KIV_GUARDED_BY(mutex);
  bool quitPosted KIV_GUARDED_BY(mutex) = false;
  win::INT quitCode KIV_GUARDED_BY(mutex) = 0;
  bool idleInGetMessage KIV_GUARDED_BY(mutex) = false;
  // Owner thread only (checked by Owned in debug builds):
  win::HWND focus = 0;
  win::UINT nextTimerId = 1;
  // SetIdleHook's hook; idleHooksSet moves with every SetIdleHook.
  std::function<bool()> idleHook;
  std::uint64_t idleHooksSet = 0;
  bool inIdleHook = false;

 private:
  const win::DWORD tid_;
  UniqueFd wake_;
  bool alive_ KIV_GUARDED_BY(mutex) = true;
  bool waiting_ KIV_GUARDED_BY(mutex) = false;  // the thread sleeps in Wait: a post writes wake_
  std::uint64_t lastLookMs_ KIV_GUARDED_BY(mutex) = 0;
  struct Link {
    std::shared_ptr<IncomingLink> link;
    bool reading = false;  // by this thread or the listener: the other leaves it alone
    bool unread = false;   // bytes came that the reader has not seen: it reads once more
  };
  Link* FindLinkLocked(const IncomingLink* link) KIV_REQUIRES(mutex);
  // This thread's reading of links it has marked as reading: each until nothing new came.
  void ReadLinksLocked(const std::vector<std::shared_ptr<IncomingLink>>& links) KIV_REQUIRES(mutex);
  std::vector<Link> links_ KIV_GUARDED_BY(mutex);
};

// The calling thread's queue, created at first use; null, with the last error set, while it cannot
// be made (the process is out of descriptors for its wake-up). A thread without a queue takes no
// posts: a queue that could not wake its thread would accept messages it never delivers.
std::shared_ptr<ThreadQueue> CurrentQueueShared();
ThreadQueue* CurrentQueue();
// The calling thread's queue when it has one.
ThreadQueue* CurrentQueueIfAny();
std::shared_ptr<ThreadQueue> FindQueue(win::DWORD tid);
// Calls the window procedure of a window of this thread for a sent message (the thread's message
// trace sees it first); 0 for an unknown window.
win::LRESULT CallWindow(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// The same for a posted message that was traced when the queue handed it out.
win::LRESULT CallWindowUntraced(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Shows a message the thread sends to the thread's message trace (kiv::messages::SetMessageTrace).
void TraceSent(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// Shows a message the queue hands out (GetMessage, PeekMessage with PM_REMOVE) to the thread's
// message trace.
void TraceTaken(const win::MSG& msg);

// Marks the handling of a message from another process, during which only the receiver's own
// token (the copy of WM_COPYDATA's data) resolves: the sender's numbers name nothing here.
extern thread_local bool t_foreign;
extern thread_local win::HANDLE t_ownToken;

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

// What the window layer answers for itself when another process asks a window of this thread to
// be shown, moved or painted; nothing for any other message. The window layer installs it.
using ForeignRequestAnswer = std::optional<win::LRESULT> (*)(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                                             win::LPARAM lParam);
void SetForeignRequestAnswer(ForeignRequestAnswer answer);

}  // namespace kiv::messages
