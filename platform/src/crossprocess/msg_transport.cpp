#include "crossprocess/msg_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <unordered_map>

#include "base/byte_codec.h"
#include "base/unix_socket.h"
#include "platform/clock/clock.h"
#include "platform/base/lasterror.h"
#include "platform/base/locking.h"
#include "platform/base/unique_fd.h"
#include "platform/machine/machine.h"
#include "wintable/window_registry.h"
#include "wintable/window_table.h"

namespace kiv::crossprocess {
namespace {

using win::DWORD;

enum FrameType : std::uint32_t { kPost = 1, kSend = 2, kReply = 3 };

constexpr std::size_t kHeaderBytes = 8;
constexpr std::uint32_t kMaxBodyBytes = kMaxCopyDataBytes + 64;
// Guards of the host I/O itself, in host time and apart from the message time-outs (which run
// on the process clock): a peer that takes no bytes for this long, or a listener that cannot
// be reached, is given up. A scaled or virtual clock must not cut a live peer's I/O short.
constexpr std::chrono::milliseconds kIoGuard{5000};
// A post is acknowledged by the target's listener thread, never by a busy window thread.
constexpr std::chrono::milliseconds kPostAckGuard{5000};

int hostMsLeft(std::chrono::steady_clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

struct Frame {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> body;
};

// The message a post or a send carries.
struct Carried {
  win::HWND hwnd;
  win::UINT message;
  win::WPARAM wParam;
  win::LPARAM lParam;
};

// A request's id and message, at the front of every post and send.
Carried readCarried(kiv::bytes::Reader& r, std::uint32_t* id) {
  *id = r.U32();
  Carried m{};
  m.hwnd = r.U32();
  m.message = r.U32();
  m.wParam = r.U32();
  m.lParam = static_cast<win::LPARAM>(r.U32());
  return m;
}

std::vector<std::uint8_t> frameBytes(std::uint32_t type, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> out;
  out.reserve(kHeaderBytes + body.size());
  kiv::bytes::Writer w(out);
  w.U32(type);
  w.U32(static_cast<std::uint32_t>(body.size()));
  w.Raw(body.data(), body.size());
  return out;
}

std::vector<std::uint8_t> replyFrame(std::uint32_t id, win::LRESULT result, DWORD error) {
  std::vector<std::uint8_t> body;
  kiv::bytes::Writer w(body);
  w.U32(id);
  w.U32(static_cast<std::uint32_t>(result));
  w.U32(error);
  return frameBytes(kReply, body);
}

// Writes all bytes of a non-blocking socket, waiting at most kIoGuard for room.
bool writeAll(int fd, const std::vector<std::uint8_t>& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(kIoGuard.count())) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

// Appends what the socket holds, up to one largest frame more than the buffer had; false at
// the end of the stream or an error. The rest stays in the socket for the next call.
bool readAvailable(int fd, std::vector<std::uint8_t>& in) {
  const std::size_t limit = in.size() + kHeaderBytes + kMaxBodyBytes;
  std::uint8_t buf[16384];
  while (in.size() < limit) {
    ssize_t n = ::recv(fd, buf, std::min(sizeof buf, limit - in.size()), MSG_DONTWAIT);
    if (n > 0) {
      in.insert(in.end(), buf, buf + n);
      if (static_cast<std::size_t>(n) < sizeof buf) return true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
  return true;
}

enum class Parse { Frame, NeedMore, Bad };

// Takes the next complete frame off the front of the buffer.
Parse nextFrame(std::vector<std::uint8_t>& in, Frame& out) {
  if (in.size() < kHeaderBytes) return Parse::NeedMore;
  kiv::bytes::Reader r(in.data(), kHeaderBytes);
  out.type = r.U32();
  std::uint32_t length = r.U32();
  if (length > kMaxBodyBytes) return Parse::Bad;
  if (in.size() < kHeaderBytes + length) return Parse::NeedMore;
  out.body.assign(in.begin() + kHeaderBytes, in.begin() + kHeaderBytes + length);
  in.erase(in.begin(), in.begin() + kHeaderBytes + length);
  return Parse::Frame;
}

// ---- the receiving side ----
//
// The listener gives each connection to the window thread its messages go to, which reads it
// while it waits for messages: so a request to an idle window wakes that window's thread
// straight away. The listener reads a connection whose window thread is busy, and one that
// belongs to no thread. Which of the two reads is settled under the thread's queue lock
// (ThreadQueue::ListenerTakes), so one reads at a time.

class ServerConn : public kiv::messages::IncomingLink, public std::enable_shared_from_this<ServerConn> {
 public:
  explicit ServerConn(UniqueFd fd) : fd_(std::move(fd)) {}

  int fd() const override { return fd_.get(); }
  bool closed() const override { return closed_.load(); }

  // Reads and hands on every complete request; the queue of the window the last one went to.
  std::shared_ptr<kiv::messages::ThreadQueue> Serve() override {
    std::shared_ptr<kiv::messages::ThreadQueue> target;
    if (!closed() && !readAndHandle(target)) Close();
    return target;
  }

  // A peer that does not take its replies loses the connection.
  void Write(const std::vector<std::uint8_t>& frame) {
    if (!WriteFrame(frame)) Close();
  }

  // False when the peer did not take the frame; the caller closes the connection, never under
  // a queue's lock (closing takes it).
  bool WriteFrame(const std::vector<std::uint8_t>& frame) {
    kiv::MutexLock guard(writeLock_);
    return writeAll(fd_.get(), frame);
  }

  // The thread that holds it drops it from its links at its next wait; the listener on the
  // wake-up the shutdown gives it.
  void Close() {
    if (closed_.exchange(true)) return;
    ::shutdown(fd_.get(), SHUT_RDWR);
  }

 private:
  using Target = std::shared_ptr<kiv::messages::ThreadQueue>;
  bool readAndHandle(Target& target);
  bool handlePost(kiv::bytes::Reader& r, Target& target);
  bool handleSend(kiv::bytes::Reader& r, Target& target);

  UniqueFd fd_;
  std::atomic<bool> closed_{false};  // set once, by any thread
  std::vector<std::uint8_t> in_;     // only the one reader touches it
  kiv::Mutex writeLock_;             // replies come from window threads and the listener
};

// False when the connection must close (end of stream, or a malformed request, so that its
// sender fails at once).
bool ServerConn::readAndHandle(Target& target) {
  bool open = readAvailable(fd_.get(), in_);
  Frame frame;
  for (;;) {
    Parse p = nextFrame(in_, frame);
    if (p == Parse::Bad) return false;
    if (p == Parse::NeedMore) break;
    kiv::bytes::Reader r(frame.body.data(), frame.body.size());
    bool handled = frame.type == kPost ? handlePost(r, target) : frame.type == kSend && handleSend(r, target);
    if (!handled) return false;
  }
  return open;
}

bool ServerConn::handlePost(kiv::bytes::Reader& r, Target& target) {
  std::uint32_t id = 0;
  Carried m = readCarried(r, &id);
  win::MSG msg{m.hwnd, m.message, m.wParam, m.lParam, win::GetTickCount(), {}};
  if (!r.ok() || r.left() != 0) return false;
  DWORD error = win::ERROR_INVALID_WINDOW_HANDLE;
  if (!kiv::messages::CrossesProcesses(msg.message) || msg.message == win::WM_COPYDATA) {
    error = win::ERROR_INVALID_PARAMETER;
  } else if (auto w = kiv::wintable::Find(msg.hwnd)) {
    auto q = w->queue.lock();
    bool taken = false;
    if (q && q->Post(msg, [&] { taken = WriteFrame(replyFrame(id, 0, 0)); })) {
      if (taken) target = q;
      return taken;  // a sender that takes no acknowledgement loses the connection
    }
  }
  Write(replyFrame(id, 0, error));
  return true;
}

bool ServerConn::handleSend(kiv::bytes::Reader& r, Target& target) {
  auto sent = std::make_shared<kiv::messages::SentMessage>();
  std::uint32_t id = 0;
  Carried m = readCarried(r, &id);
  sent->hwnd = m.hwnd;
  sent->message = m.message;
  sent->wParam = m.wParam;
  sent->lParam = m.lParam;
  std::uint32_t flags = r.U32();
  if (r.U32() != 0) {
    kiv::messages::CopyData data;
    data.value = r.U32();
    std::uint32_t length = r.U32();
    if (length > kMaxCopyDataBytes || !r.Raw(length, data.bytes)) return false;
    sent->copyData = std::move(data);
  }
  if (!r.ok() || r.left() != 0) return false;
  sent->foreign = true;
  std::weak_ptr<ServerConn> weak = shared_from_this();
  sent->complete = [weak, id](win::LRESULT result, DWORD error) {
    if (auto c = weak.lock()) c->Write(replyFrame(id, result, error));
  };
  if (!kiv::messages::CrossesProcesses(sent->message) || (sent->message == win::WM_COPYDATA) != sent->copyData.has_value()) {
    sent->complete(0, win::ERROR_INVALID_PARAMETER);
    return true;
  }
  auto w = kiv::wintable::Find(sent->hwnd);
  auto q = w ? w->queue.lock() : nullptr;
  if (!q) {
    sent->complete(0, win::ERROR_INVALID_WINDOW_HANDLE);
  } else if ((flags & win::SMTO_ABORTIFHUNG) && q->IsHung()) {
    sent->complete(0, win::ERROR_TIMEOUT);
  } else if (!q->Send(sent)) {
    sent->complete(0, win::ERROR_INVALID_WINDOW_HANDLE);
  } else {
    target = q;
  }
  return true;
}

// Serves the listening socket until `stop` becomes readable; `ep` watches both already.
// A connection and the window thread it was given to (none yet, or that thread has ended).
struct Served {
  std::shared_ptr<ServerConn> conn;
  std::weak_ptr<kiv::messages::ThreadQueue> thread;
};

// The listener's read of a connection: unless the thread it was given to reads it, and then
// gives it to the thread its last message went to.
void serve(Served& s) {
  const std::shared_ptr<kiv::messages::ThreadQueue> holder = s.thread.lock();
  if (holder && !holder->ListenerTakes(s.conn.get())) return;
  const std::shared_ptr<kiv::messages::ThreadQueue> target = s.conn->Serve();
  if (holder) holder->ListenerDone(s.conn.get());
  if (!target || target == holder || s.conn->closed()) return;
  if (holder && !holder->RemoveLink(s.conn.get())) return;  // its thread reads it again now
  target->AddLink(s.conn);
  s.thread = target;
}

void listenLoop(UniqueFd listener, UniqueFd stop, UniqueFd ep) {
  const int listenFd = listener.get();
  const int stopFd = stop.get();
  std::unordered_map<int, Served> conns;
  epoll_event events[64];
  for (;;) {
    int n = ::epoll_wait(ep.get(), events, 64, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    for (int i = 0; i < n; ++i) {
      int fd = events[i].data.fd;
      if (fd == stopFd) return;
      if (fd == listenFd) {
        for (;;) {
          int c = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
          // Out of descriptors: the pending connection stays; do not spin on it.
          if (c < 0 && (errno == EMFILE || errno == ENFILE)) ::poll(nullptr, 0, 10);
          if (c < 0) break;
          UniqueFd accepted(c);
          if (!kiv::unixsocket::PeerIsOurUser(c)) continue;
          auto conn = std::make_shared<ServerConn>(std::move(accepted));
          epoll_event cev{};
          // Edge-triggered: new bytes wake the listener once, whoever reads them.
          cev.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
          cev.data.fd = c;
          if (::epoll_ctl(ep.get(), EPOLL_CTL_ADD, c, &cev) == 0)
            serve(conns.emplace(c, Served{conn, {}}).first->second);  // bytes may have come before it was watched
        }
        continue;
      }
      auto it = conns.find(fd);
      if (it == conns.end()) continue;
      serve(it->second);
      if (it->second.conn->closed()) {
        ::epoll_ctl(ep.get(), EPOLL_CTL_DEL, fd, nullptr);
        conns.erase(it);  // the descriptor closes when the last pending reply lets go of it
      }
    }
  }
}

// ---- the sending side ----

class ClientConn : public kiv::messages::ReplySource {
 public:
  explicit ClientConn(UniqueFd fd) : fd_(std::move(fd)) {}

  int fd() const override { return fd_.get(); }
  bool broken() const { return broken_; }

  std::uint32_t NextId() { return nextId_++; }
  // Replies are read only by this connection's thread, so a request written before its reply
  // is awaited cannot be answered unseen.
  void Await(std::uint32_t id, std::shared_ptr<kiv::messages::ReplyWait> reply) { pending_[id] = std::move(reply); }
  void Forget(std::uint32_t id) { pending_.erase(id); }

  bool Write(const std::vector<std::uint8_t>& frame) {
    if (!broken_ && !writeAll(fd_.get(), frame)) fail();
    return !broken_;
  }

  void OnReadable() override {
    if (!readAvailable(fd_.get(), in_)) {
      deliverFrames();
      fail();
      return;
    }
    if (!deliverFrames()) fail();
  }

 private:
  bool deliverFrames() {
    Frame frame;
    for (;;) {
      Parse p = nextFrame(in_, frame);
      if (p == Parse::Bad) return false;
      if (p == Parse::NeedMore) return true;
      kiv::bytes::Reader r(frame.body.data(), frame.body.size());
      std::uint32_t id = r.U32();
      auto result = static_cast<win::LRESULT>(r.U32());
      DWORD error = r.U32();
      if (frame.type != kReply || !r.ok()) return false;
      auto it = pending_.find(id);
      if (it == pending_.end()) continue;  // the late reply of a send that timed out
      complete(*it->second, result, error);
      pending_.erase(it);
    }
  }

  // On the thread that made the request, whose queue Post or Send made first.
  static void complete(kiv::messages::ReplyWait& reply, win::LRESULT result, DWORD error) {
    kiv::messages::ThreadQueue& q = *kiv::messages::CurrentQueueIfAny();
    kiv::MutexLock guard(q.mutex);
    if (reply.abandoned) return;
    reply.done = true;
    reply.result = result;
    reply.error = error;
  }

  void fail() {
    if (broken_) return;
    broken_ = true;
    ::shutdown(fd_.get(), SHUT_RDWR);
    for (auto& [id, reply] : pending_) complete(*reply, 0, win::ERROR_INVALID_WINDOW_HANDLE);
    pending_.clear();
  }

  UniqueFd fd_;
  std::vector<std::uint8_t> in_;
  std::uint32_t nextId_ = 1;
  std::unordered_map<std::uint32_t, std::shared_ptr<kiv::messages::ReplyWait>> pending_;
  bool broken_ = false;
};

UniqueFd connectTo(win::UINT slot) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return fd;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = kiv::wintable::SocketAddress(slot);
  if (path.size() >= sizeof addr.sun_path) return UniqueFd();
  path.copy(addr.sun_path, path.size());
  const auto guardUntil = std::chrono::steady_clock::now() + kIoGuard;
  for (;;) {
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
    if (errno == EINTR) continue;
    // A full backlog: the listener is alive but behind.
    if (errno != EAGAIN || hostMsLeft(guardUntil) == 0) return UniqueFd();
    ::poll(nullptr, 0, 1);
  }
  if (!kiv::unixsocket::PeerIsOurUser(fd.get())) return UniqueFd();
  return fd;
}

// The calling thread's connections, by target slot, to the processes of one machine.
thread_local std::unordered_map<win::UINT, std::shared_ptr<ClientConn>> t_conns;
thread_local const void* t_connsMachine = nullptr;

// Shared: a nested send on the same thread may replace the connection an outer one waits on.
std::shared_ptr<ClientConn> connectionFor(win::UINT slot, bool fresh) {
  // Slot numbers name other processes once the machine was changed (kiv::machine::Use).
  if (const void* machine = &kiv::machine::Current(); machine != t_connsMachine) {
    t_conns.clear();
    t_connsMachine = machine;
  }
  auto it = t_conns.find(slot);
  if (it != t_conns.end() && (fresh || it->second->broken())) {
    t_conns.erase(it);
    it = t_conns.end();
  }
  if (it == t_conns.end()) {
    UniqueFd fd = connectTo(slot);
    if (!fd) return nullptr;
    it = t_conns.emplace(slot, std::make_shared<ClientConn>(std::move(fd))).first;
  }
  return it->second;
}

// Writes a request (its id, the message, then what more adds) on the slot's connection, once
// more on a new connection when the old one has gone (its process ended, perhaps replaced by
// another in the same slot).
std::shared_ptr<ClientConn> request(std::uint32_t type, const Carried& m,
                                    const std::function<void(kiv::bytes::Writer&)>& more,
                                    const std::shared_ptr<kiv::messages::ReplyWait>& reply, std::uint32_t* id) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto conn = connectionFor(kiv::wintable::SlotOf(m.hwnd), attempt > 0);
    if (!conn) return nullptr;
    *id = conn->NextId();
    std::vector<std::uint8_t> body;
    kiv::bytes::Writer w(body);
    w.U32(*id);
    w.U32(m.hwnd);
    w.U32(m.message);
    w.U32(m.wParam);
    w.U32(static_cast<std::uint32_t>(m.lParam));
    if (more) more(w);
    // Awaited only once written: a connection that fails here fails the replies it holds, and
    // this one still has its second attempt.
    if (conn->Write(frameBytes(type, body))) {
      conn->Await(*id, reply);
      return conn;
    }
  }
  return nullptr;
}

}  // namespace

bool StartListener(int listenFd) {
  struct Current {
    kiv::Mutex lock;
    int stop KIV_GUARDED_BY(lock) = -1;  // what ends the running listener; kept for the life of the process, as it is
  };
  static Current* current = new Current;
  kiv::MutexLock guard(current->lock);
  UniqueFd listener(listenFd);
  if (current->stop >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(current->stop, &one, sizeof one);
    ::close(current->stop);
    current->stop = -1;
  }
  // Every descriptor the listener needs is made here, before it runs: a thread that starts late
  // may find the process out of descriptors, and a listener that cannot watch is never reached.
  UniqueFd stop(::eventfd(0, EFD_CLOEXEC));
  UniqueFd ep(::epoll_create1(EPOLL_CLOEXEC));
  if (!stop || !ep) return false;
  for (const int fd : {listener.get(), stop.get()}) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    if (::epoll_ctl(ep.get(), EPOLL_CTL_ADD, fd, &ev) != 0) return false;
  }
  UniqueFd stopCopy(::fcntl(stop.get(), F_DUPFD_CLOEXEC, 0));
  if (!stopCopy) return false;
  std::thread(listenLoop, std::move(listener), std::move(stop), std::move(ep)).detach();
  current->stop = stopCopy.release();
  return true;
}

// The window table starts the listener when this process claims its slot.
[[maybe_unused]] const bool g_listenerInstalled = (kiv::wintable::SetListenerStart(&StartListener), true);

DWORD Post(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // The acknowledgement is awaited under the sender's queue lock, as a send's reply.
  kiv::messages::ThreadQueue* own = kiv::messages::CurrentQueue();
  if (own == nullptr) return win::GetLastError();
  auto reply = std::make_shared<kiv::messages::ReplyWait>();
  std::uint32_t id = 0;
  auto conn = request(kPost, {hwnd, message, wParam, lParam}, {}, reply, &id);
  if (!conn) return win::ERROR_INVALID_WINDOW_HANDLE;
  // Only the acknowledgement is awaited here; sends to this thread wait for its next look.
  const auto guardUntil = std::chrono::steady_clock::now() + kPostAckGuard;
  for (;;) {
    {
      kiv::MutexLock guard(own->mutex);
      if (reply->done) break;
    }
    int left = hostMsLeft(guardUntil);
    pollfd p{conn->fd(), POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, left) <= 0) {
      conn->Forget(id);
      return 0;  // written but not acknowledged: the process is stopped; it gets the post later
    }
    conn->OnReadable();
  }
  conn->Forget(id);
  return reply->error;
}

SendOutcome Send(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                 const kiv::messages::CopyData* copyData, win::UINT flags, std::uint64_t deadline) {
  if (copyData && copyData->bytes.size() > kMaxCopyDataBytes) return {false, 0, win::ERROR_INVALID_PARAMETER};
  kiv::messages::ThreadQueue* own = kiv::messages::CurrentQueue();
  if (own == nullptr) return {false, 0, win::GetLastError()};
  auto reply = std::make_shared<kiv::messages::ReplyWait>();
  std::uint32_t id = 0;
  auto conn = request(
      kSend, {hwnd, message, wParam, lParam},
      [&](kiv::bytes::Writer& w) {
        w.U32(flags);
        w.U32(copyData ? 1 : 0);
        if (copyData) {
          w.U32(copyData->value);
          w.U32(static_cast<std::uint32_t>(copyData->bytes.size()));
          w.Raw(copyData->bytes.data(), copyData->bytes.size());
        }
      },
      reply, &id);
  if (!conn) return {false, 0, win::ERROR_INVALID_WINDOW_HANDLE};
  bool answered = own->WaitForReply(*reply, deadline, flags, conn.get());
  conn->Forget(id);
  if (!answered) return {false, 0, win::ERROR_TIMEOUT};
  if (reply->error) return {false, 0, reply->error};
  return {true, reply->result, 0};
}

}  // namespace kiv::crossprocess
