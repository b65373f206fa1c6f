#include "messages/thread_queue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cerrno>
#include <unordered_map>
#include <utility>

#include "platform/base/lasterror.h"
#include "platform/clock/clock.h"
#include "platform/messages/message_trace.h"
#include "wintable/window_registry.h"
#include "wintable/window_table.h"

namespace kiv::messages {
namespace {

constexpr std::uint64_t kHungAfterMs = 5000;

struct Registry {
  std::mutex lock;
  std::unordered_map<win::DWORD, std::weak_ptr<ThreadQueue>> queues;
};
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

// The calling thread's queue once it has one.
thread_local ThreadQueue* t_current = nullptr;

// Ends the thread's queue with the thread.
struct Holder {
  std::shared_ptr<ThreadQueue> queue;
  ~Holder() {
    if (queue) queue->Shutdown();
    t_current = nullptr;
  }
};
thread_local Holder t_holder;
thread_local kiv::messages::MessageTrace t_trace;

// Set once while the library loads (the window layer installs it), read by window threads after.
std::atomic<ForeignRequestAnswer> g_foreignAnswer{nullptr};

void deliver(ThreadQueue& q, SentMessage& s) {
  const std::shared_ptr<kiv::wintable::Window> w = kiv::wintable::Find(s.hwnd);
  if (!w || w->tid != q.tid()) {
    s.complete(0, win::ERROR_INVALID_WINDOW_HANDLE);
    return;
  }
  win::LPARAM lParam = s.lParam;
  win::COPYDATASTRUCT data;
  std::optional<kiv::messages::PointerParam> token;
  if (s.copyData) {
    data.dwData = s.copyData->value;
    data.cbData = static_cast<win::DWORD>(s.copyData->bytes.size());
    data.lpData = s.copyData->bytes.empty() ? nullptr : s.copyData->bytes.data();
    token.emplace(&data);
    lParam = token->value();
  }
  win::LRESULT result;
  std::optional<win::LRESULT> request;
  if (s.foreign) {
    if (const ForeignRequestAnswer answer = g_foreignAnswer.load()) request = answer(s.hwnd, s.message, s.wParam, s.lParam);
  }
  if (request) {
    result = *request;
  } else {
    ForeignScope scope(s.foreign, token ? static_cast<win::HANDLE>(token->value()) : 0);
    result = CallWindow(s.hwnd, s.message, s.wParam, lParam);
  }
  s.complete(result, 0);
}

}  // namespace

ThreadQueue::ThreadQueue(win::DWORD tid, UniqueFd wake) : tid_(tid), wake_(std::move(wake)) {
  kiv::MutexLock guard(mutex);
  lastLookMs_ = kiv::clock::NowMs();
}

bool ThreadQueue::Owned() const { return this == t_current; }

bool ThreadQueue::Post(const win::MSG& msg, const std::function<void()>& acknowledge) {
  kiv::MutexLock guard(mutex);
  if (!alive_) return false;
  posted.push_back(msg);
  if (acknowledge) acknowledge();
  WakeLocked();
  return true;
}

bool ThreadQueue::PostAll(std::span<const win::MSG> messages) {
  kiv::MutexLock guard(mutex);
  if (!alive_) return false;
  posted.append(messages);
  WakeLocked();
  return true;
}

bool ThreadQueue::Send(std::shared_ptr<SentMessage> message) {
  kiv::MutexLock guard(mutex);
  if (!alive_) return false;
  sent.push_back(std::move(message));
  WakeLocked();
  return true;
}

void ThreadQueue::WakeLocked() {
  if (!waiting_) return;
  waiting_ = false;
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_.get(), &one, sizeof one);
}

void ThreadQueue::MarkLookLocked() { lastLookMs_ = kiv::clock::NowMs(); }

bool ThreadQueue::Wait(std::uint64_t deadline, int fd) {
  assert(Owned());
  std::erase_if(links_, [](const Link& l) { return !l.reading && l.link->closed(); });
  // A link the listener reads now is left out: its bytes are the listener's (it wakes this
  // thread when it is done, so that the next wait polls the link again).
  std::vector<std::shared_ptr<IncomingLink>> polled;
  for (const Link& l : links_)
    if (!l.reading) polled.push_back(l.link);
  waiting_ = true;
  lastLookMs_ = kiv::clock::NowMs();
  mutex.unlock();
  std::vector<pollfd> fds;
  fds.reserve(2 + polled.size());
  fds.push_back({wake_.get(), POLLIN, 0});
  if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  const std::size_t firstLink = fds.size();
  for (const auto& link : polled) fds.push_back({link->fd(), POLLIN, 0});
  int n = kiv::clock::Poll(fds.data(), fds.size(), deadline);
  if (n > 0 && (fds[0].revents & POLLIN)) {
    std::uint64_t drained;
    [[maybe_unused]] ssize_t r = ::read(wake_.get(), &drained, sizeof drained);
  }
  mutex.lock();
  waiting_ = false;
  lastLookMs_ = kiv::clock::NowMs();
  const bool fdReady = n > 0 && fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  // This thread reads the links with bytes, and those the listener left to it meanwhile.
  std::vector<std::shared_ptr<IncomingLink>> toRead;
  for (std::size_t i = 0; i < polled.size(); ++i) {
    Link* l = FindLinkLocked(polled[i].get());
    if (l == nullptr || l->reading || !(l->unread || (n > 0 && fds[firstLink + i].revents != 0))) continue;
    l->reading = true;
    l->unread = false;
    toRead.push_back(polled[i]);
  }
  ReadLinksLocked(toRead);
  return fdReady;
}

void ThreadQueue::ReadLinksLocked(const std::vector<std::shared_ptr<IncomingLink>>& links) {
  for (const auto& link : links) {
    for (;;) {
      mutex.unlock();
      link->Serve();
      mutex.lock();
      Link* l = FindLinkLocked(link.get());
      if (l == nullptr) break;
      if (!std::exchange(l->unread, false)) {
        l->reading = false;
        break;
      }
    }
  }
}

ThreadQueue::Link* ThreadQueue::FindLinkLocked(const IncomingLink* link) {
  for (Link& l : links_)
    if (l.link.get() == link) return &l;
  return nullptr;
}

void ThreadQueue::AddLink(std::shared_ptr<IncomingLink> link) {
  kiv::MutexLock guard(mutex);
  if (!alive_ || FindLinkLocked(link.get()) != nullptr) return;
  links_.push_back(Link{std::move(link)});
  WakeLocked();  // a waiting thread polls the new link from its next wait on
}

bool ThreadQueue::RemoveLink(const IncomingLink* link) {
  kiv::MutexLock guard(mutex);
  const Link* l = FindLinkLocked(link);
  if (l != nullptr && l->reading) return false;
  std::erase_if(links_, [link](const Link& each) { return each.link.get() == link; });
  return true;
}

bool ThreadQueue::ListenerTakes(const IncomingLink* link) {
  kiv::MutexLock guard(mutex);
  Link* l = FindLinkLocked(link);
  if (l == nullptr) return true;  // not this thread's (any more): the listener's alone
  // The thread polls the link while it waits, and reads it once more after a read under way.
  if (l->reading || waiting_) {
    l->unread = true;
    return false;
  }
  l->reading = true;
  return true;
}

void ThreadQueue::ListenerDone(const IncomingLink* link) {
  kiv::MutexLock guard(mutex);
  if (Link* l = FindLinkLocked(link)) l->reading = false;
  WakeLocked();  // a thread that began to wait meanwhile left the link out of its poll
}

bool ThreadQueue::DeliverSentLocked() {
  assert(Owned());
  bool any = false;
  while (!sent.empty()) {
    auto s = std::move(sent.front());
    sent.pop_front();
    mutex.unlock();
    deliver(*this, *s);
    mutex.lock();
    any = true;
  }
  return any;
}

bool ThreadQueue::WaitForReply(ReplyWait& reply, std::uint64_t deadline, win::UINT flags, ReplySource* source) {
  assert(Owned());
  kiv::UniqueLock lock(mutex);
  for (;;) {
    if (reply.done) return true;
    if (!(flags & win::SMTO_BLOCK) && DeliverSentLocked()) continue;
    if (kiv::clock::NowMs() >= deadline) {
      reply.abandoned = true;
      return false;
    }
    if (Wait(deadline, source ? source->fd() : -1)) {
      lock.unlock();
      source->OnReadable();
      lock.lock();
    }
  }
}

bool ThreadQueue::IsHung() const {
  kiv::MutexLock guard(mutex);
  return !waiting_ && !idleInGetMessage && kiv::clock::NowMs() > lastLookMs_ + kHungAfterMs;
}

void ThreadQueue::Shutdown() {
  std::deque<std::shared_ptr<SentMessage>> pending;
  {
    kiv::MutexLock guard(mutex);
    alive_ = false;
    links_.clear();
    pending.swap(sent);
    posted.clear();
    timers.clear();
  }
  for (auto& s : pending) s->complete(0, win::ERROR_INVALID_WINDOW_HANDLE);
  {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.queues.erase(tid_);
  }
  kiv::wintable::ForgetThreadWindows(tid_);
}

void SetForeignRequestAnswer(ForeignRequestAnswer answer) { g_foreignAnswer.store(answer); }

std::shared_ptr<ThreadQueue> CurrentQueueShared() {
  if (!t_holder.queue) {
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake) {
      win::SetLastError(win::ErrorFromErrno(errno));
      return nullptr;
    }
    auto q = std::make_shared<ThreadQueue>(static_cast<win::DWORD>(::syscall(SYS_gettid)), std::move(wake));
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.queues[q->tid()] = q;
    t_holder.queue = q;
    t_current = q.get();
  }
  return t_holder.queue;
}

ThreadQueue* CurrentQueue() {
  if (ThreadQueue* q = t_current) return q;
  return CurrentQueueShared().get();
}

ThreadQueue* CurrentQueueIfAny() { return t_current; }

std::shared_ptr<ThreadQueue> FindQueue(win::DWORD tid) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  auto it = r.queues.find(tid);
  return it == r.queues.end() ? nullptr : it->second.lock();
}

win::LRESULT CallWindow(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (t_trace) t_trace(hwnd, message, wParam, lParam);
  return CallWindowUntraced(hwnd, message, wParam, lParam);
}

void TraceSent(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  t_trace(hwnd, message, wParam, lParam);
}

win::LRESULT CallWindowUntraced(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // The reference keeps the procedure alive should the call replace it or end the window.
  const std::shared_ptr<const kiv::wintable::WindowProc> proc = kiv::wintable::ProcOf(hwnd);
  return proc && *proc ? (*proc)(hwnd, message, wParam, lParam) : 0;
}

void TraceTaken(const win::MSG& msg) {
  if (t_trace && msg.message != win::WM_QUIT) t_trace(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

thread_local bool t_foreign = false;
thread_local win::HANDLE t_ownToken = 0;

void SetMessageTrace(MessageTrace trace) {
  kiv::messages::t_trace = std::move(trace);
}

}  // namespace kiv::messages
