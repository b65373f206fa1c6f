#include "windows/thread_queue.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <unordered_map>
#include <utility>

#include "platform/clock/clock.h"
#include "platform/clock/spin.h"
#include "platform/windows/message_trace.h"
#include "platform/base/lasterror.h"
#include "platform/windows/windows.h"
#include "windows/foreign_requests.h"
#include "windows/window_table.h"

namespace kiv::msgq {
namespace {

constexpr std::uint64_t kHungAfterMs = 5000;

std::uint64_t NsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

struct Registry {
  std::mutex lock;
  std::unordered_map<win::DWORD, std::weak_ptr<ThreadQueue>> queues;
};
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

// Ends the thread's queue with the thread.
struct Holder {
  std::shared_ptr<ThreadQueue> queue;
  ~Holder() {
    if (queue) queue->Shutdown();
    t_current = nullptr;
    kiv::wintable::t_ownWindows = nullptr;
  }
};
thread_local Holder t_holder;
thread_local kiv::messages::MessageTrace t_trace;

void deliver(ThreadQueue& q, SentMessage& s) {
  const kiv::wintable::Window* w = kiv::wintable::OwnedByCaller(s.hwnd);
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
  if (s.foreign) request = kiv::windows::AnswerForeignRequest(s.hwnd, s.message, s.wParam, s.lParam);
  if (request) {
    result = *request;
  } else {
    ForeignScope scope(s.foreign, token ? static_cast<win::HANDLE>(token->value()) : 0);
    result = CallWindow(s.hwnd, s.message, s.wParam, lParam);
  }
  s.complete(result, 0);
}

}  // namespace

ThreadQueue::ThreadQueue(win::DWORD tid)
    : lastLookMs(kiv::clock::NowMs()), tid_(tid), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

bool ThreadQueue::Post(const win::MSG& msg, const std::function<void()>& acknowledge) {
  const bool own = this == t_current;
  if (!acknowledge && !own && PostWithoutLock(msg)) return true;
  std::lock_guard guard(mutex);
  if (!alive) return false;
  if (own) {
    PostOwnLocked(std::span(&msg, 1));
    if (acknowledge) acknowledge();
    return true;  // the thread's own post: it is awake and looks next
  }
  posted.PushFromOtherThread(msg);
  if (acknowledge) acknowledge();
  posterCpu_.store(::sched_getcpu(), std::memory_order_relaxed);
  WakeLocked();
  return true;
}

bool ThreadQueue::PostWithoutLock(const win::MSG& msg) {
  if (!open_.load(std::memory_order_acquire) || !posted.Offer(msg)) return false;
  const int cpu = ::sched_getcpu();
  // Written only when it changed: the waiter reads this line while it spins.
  if (posterCpu_.load(std::memory_order_relaxed) != cpu) posterCpu_.store(cpu, std::memory_order_relaxed);
  // After the message (see PostInbox::Offer): either the owner sees it before it sleeps, or this
  // sees the owner asleep and wakes it.
  if (waiting_.load(std::memory_order_seq_cst)) {
    std::lock_guard guard(mutex);
    WakeLocked();
  }
  return true;
}

void ThreadQueue::PostOwnLocked(std::span<const win::MSG> messages) {
  // Behind every message posted before. While no other thread's post waits, nothing is behind
  // the messages taken ahead: the thread's posts join those, to be taken without the lock.
  if (posted.empty()) ahead.append(messages);
  else posted.append(messages);
}

bool ThreadQueue::PostAll(std::span<const win::MSG> messages) {
  std::lock_guard guard(mutex);
  if (!alive) return false;
  if (this == t_current) {
    PostOwnLocked(messages);
    return true;
  }
  for (const win::MSG& msg : messages) posted.PushFromOtherThread(msg);
  posterCpu_.store(::sched_getcpu(), std::memory_order_relaxed);
  WakeLocked();
  return true;
}

bool ThreadQueue::Send(std::shared_ptr<SentMessage> message) {
  std::lock_guard guard(mutex);
  if (!alive) return false;
  sent.push_back(std::move(message));
  sentWaiting.store(true, std::memory_order_release);
  WakeLocked();
  return true;
}

void ThreadQueue::WakeLocked() {
  arrivals_.fetch_add(1, std::memory_order_release);
  if (!waiting_.load(std::memory_order_relaxed)) return;
  waiting_.store(false, std::memory_order_relaxed);
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wake_.get(), &one, sizeof one);
}

std::uint64_t ThreadQueue::HandOverSpinNs(std::uint64_t deadline) const {
  const std::uint64_t ns = handOverSpin_.Ns();
  if (ns <= kHandOverSpinMinNs || deadline == kiv::clock::kNever) return ns;
  // The clock counts whole milliseconds: the deadline may be up to one nearer than it shows.
  const std::uint64_t now = kiv::clock::NowMs();
  const double leftNs = deadline > now + 1 ? static_cast<double>(deadline - now - 1) * 1e6 / kiv::clock::Factor() : 0;
  return std::max(kHandOverSpinMinNs, std::min(ns, static_cast<std::uint64_t>(leftNs)));
}

bool ThreadQueue::Wait(std::unique_lock<QueueLock>& lock, std::uint64_t deadline, int fd) {
  // What another thread of the process hands over usually comes within microseconds; waiting
  // for it awake spares the poster the wake-up write and this thread the poll and the read, and
  // keeps this thread where it runs (a thread woken from a sleep may be moved to its waker's CPU).
  using HostClock = std::chrono::steady_clock;
  HostClock::time_point spinStart{};
  if (fd < 0) {
    const std::uint64_t seen = arrivals_.load(std::memory_order_relaxed);
    const std::uint64_t spinNs = HandOverSpinNs(deadline);
    lock.unlock();
    const auto arrived = [&] { return arrivals_.load(std::memory_order_acquire) != seen || posted.InboxReady(); };
    spinStart = HostClock::now();
    const bool spun = kiv::clock::SpinBriefly(arrived, spinNs, &posterCpu_);
    // The poster moved arrivals_ last before letting the lock go.
    if (spun) kiv::clock::LockAwake(lock);
    else lock.lock();
    // Also what came between the end of the spin and taking the lock: it found nobody waiting.
    if (arrived()) {
      handOverSpin_.Arrived(NsSince(spinStart));
      return false;
    }
  }
  std::erase_if(links_, [](const auto& link) { return link->closed(); });
  std::vector<std::shared_ptr<IncomingLink>> links = links_;
  waiting_.store(true, std::memory_order_seq_cst);
  // A post without the lock that came before this thread said it sleeps found nobody to wake.
  if (posted.InboxReady()) {
    waiting_.store(false, std::memory_order_relaxed);
    return false;
  }
  lastLookMs.store(kiv::clock::NowMs(), std::memory_order_relaxed);
  lock.unlock();
  std::vector<pollfd> fds;
  fds.reserve(2 + links.size());
  fds.push_back({wake_.get(), POLLIN, 0});
  if (fd >= 0) fds.push_back({fd, POLLIN, 0});
  const std::size_t firstLink = fds.size();
  for (const auto& link : links) fds.push_back({link->fd(), POLLIN, 0});
  int n = kiv::clock::Poll(fds.data(), fds.size(), deadline);
  if (n > 0 && (fds[0].revents & POLLIN)) {
    std::uint64_t drained;
    [[maybe_unused]] ssize_t r = ::read(wake_.get(), &drained, sizeof drained);
    // A hand-over that came after the spin: how long it took teaches the next spin.
    if (fd < 0) handOverSpin_.Arrived(NsSince(spinStart));
  }
  lock.lock();
  waiting_.store(false, std::memory_order_relaxed);
  lastLookMs.store(kiv::clock::NowMs(), std::memory_order_relaxed);
  const bool fdReady = n > 0 && fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  // Links with bytes, or all of them when the listener left one to us meanwhile.
  if (std::exchange(linkLeftToUs_, false)) {
    links = links_;
  } else {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < links.size(); ++i)
      if (n > 0 && fds[firstLink + i].revents != 0) links[kept++] = links[i];
    links.resize(kept);
  }
  if (!links.empty()) {
    lock.unlock();
    for (const auto& link : links) link->Serve();
    lock.lock();
  }
  return fdReady;
}

void ThreadQueue::AddLink(std::shared_ptr<IncomingLink> link) {
  std::lock_guard guard(mutex);
  if (!alive) return;
  links_.push_back(std::move(link));
  WakeLocked();  // a waiting thread polls the new link from its next wait on
}

void ThreadQueue::RemoveLink(const IncomingLink* link) {
  std::lock_guard guard(mutex);
  std::erase_if(links_, [link](const auto& l) { return l.get() == link; });
}

bool ThreadQueue::LeaveLinkToWaiter() {
  std::lock_guard guard(mutex);
  if (!waiting_.load(std::memory_order_relaxed)) return false;
  linkLeftToUs_ = true;
  return true;
}

bool ThreadQueue::DeliverSentLocked(std::unique_lock<QueueLock>& lock) {
  bool any = false;
  while (!sent.empty()) {
    auto s = std::move(sent.front());
    sent.pop_front();
    lock.unlock();
    deliver(*this, *s);
    lock.lock();
    any = true;
  }
  sentWaiting.store(false, std::memory_order_relaxed);
  return any;
}

bool ThreadQueue::WaitForReply(ReplyWait& reply, std::uint64_t deadline, win::UINT flags, ReplySource* source) {
  std::unique_lock lock(mutex);
  for (;;) {
    if (reply.done) return true;
    if (!(flags & win::SMTO_BLOCK) && DeliverSentLocked(lock)) continue;
    if (kiv::clock::NowMs() >= deadline) {
      reply.abandoned = true;
      return false;
    }
    if (Wait(lock, deadline, source ? source->fd() : -1)) {
      lock.unlock();
      source->OnReadable();
      lock.lock();
    }
  }
}

bool ThreadQueue::IsHung() const {
  std::lock_guard guard(mutex);
  return !waiting_.load(std::memory_order_relaxed) && !idleInGetMessage &&
         kiv::clock::NowMs() > lastLookMs.load(std::memory_order_relaxed) + kHungAfterMs;
}

void ThreadQueue::Shutdown() {
  std::deque<std::shared_ptr<SentMessage>> pending;
  {
    std::lock_guard guard(mutex);
    alive = false;
    open_.store(false, std::memory_order_release);
    links_.clear();
    pending.swap(sent);
    sentWaiting.store(false, std::memory_order_relaxed);
    posted.clear();
    ahead.clear();
    timers.clear();
  }
  for (auto& s : pending) s->complete(0, win::ERROR_INVALID_WINDOW_HANDLE);
  {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.queues.erase(tid_);
  }
  ForgetThreadWindows(tid_);
  ownWindows.Clear();
}

std::shared_ptr<ThreadQueue> CurrentShared() {
  if (!t_holder.queue) {
    auto q = std::make_shared<ThreadQueue>(static_cast<win::DWORD>(::syscall(SYS_gettid)));
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.queues[q->tid()] = q;
    t_holder.queue = q;
    t_current = q.get();
    kiv::wintable::t_ownWindows = &q->ownWindows;
  }
  return t_holder.queue;
}

[[gnu::tls_model("initial-exec")]] constinit thread_local ThreadQueue* t_current = nullptr;

std::shared_ptr<ThreadQueue> Find(win::DWORD tid) {
  Registry& r = registry();
  std::lock_guard guard(r.lock);
  auto it = r.queues.find(tid);
  return it == r.queues.end() ? nullptr : it->second.lock();
}

win::LRESULT CallWindow(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (t_traced) t_trace(hwnd, message, wParam, lParam);
  return CallWindowUntraced(hwnd, message, wParam, lParam);
}

[[gnu::tls_model("initial-exec")]] constinit thread_local bool t_traced = false;

void TraceSent(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  t_trace(hwnd, message, wParam, lParam);
}

win::LRESULT CallWindowUntraced(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (kiv::wintable::OwnWindow* own = kiv::wintable::OwnedEntry(hwnd)) return CallOwnWindow(*own, hwnd, message, wParam, lParam);
  auto proc = kiv::wintable::ProcOf(hwnd);
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

void RenewProc(kiv::wintable::OwnWindow& own) {
  kiv::wintable::Table& t = kiv::wintable::Get();
  std::lock_guard guard(t.lock);
  kiv::wintable::Window& w = *own.window;
  kiv::wintable::t_ownWindows->Retire(std::exchange(own.proc, w.proc));
  own.procVersion = w.procVersion.load(std::memory_order_relaxed);
}

void ReleaseRetired(kiv::wintable::OwnWindows& list) { list.retired.clear(); }

win::LRESULT CallOwnWindowLeavingForeign(kiv::wintable::OwnWindow& own, win::HWND hwnd, win::UINT message,
                                         win::WPARAM wParam, win::LPARAM lParam) {
  ForeignScope scope(false, 0);
  return CallOwnWindow(own, hwnd, message, wParam, lParam);
}

void TraceTaken(const win::MSG& msg) {
  if (t_traced && msg.message != win::WM_QUIT) t_trace(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

[[gnu::tls_model("initial-exec")]] constinit thread_local bool t_foreign = false;
[[gnu::tls_model("initial-exec")]] constinit thread_local win::HANDLE t_ownToken = 0;

}  // namespace kiv::msgq

namespace kiv::messages {

void SetMessageTrace(MessageTrace trace) {
  kiv::msgq::t_traced = static_cast<bool>(trace);
  kiv::msgq::t_trace = std::move(trace);
}

}  // namespace kiv::messages
