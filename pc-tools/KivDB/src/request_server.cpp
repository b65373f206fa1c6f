#include "request_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include "kivdb/request_reader.h"
#include "platform/clock/clock.h"

namespace kiv::db {

namespace {

constexpr int kAcceptsPerRound = 64;
constexpr std::uint32_t kFirstBackoffMs = 50;
constexpr std::uint32_t kLongestBackoffMs = 1000;

// Errors of accept that concern only the connection being accepted.
bool ConnectionOnly(int error) {
  switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case EPERM:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
      return true;
    default:
      return false;
  }
}

}  // namespace

struct RequestServer::Connection {
  enum class State { Reading, Handling, Writing };
  std::uint64_t id = 0;
  int fd = -1;
  State state = State::Reading;
  std::string in;
  ReplyBytes reply;
  std::size_t written = 0;
  std::uint64_t deadline = kiv::clock::kNever;
  std::uint32_t startTick = 0;
  RequestLog lines;
};

RequestServer::RequestServer(CKivDBLog& log, Handler handler)
    : log_(log), handler_(std::move(handler)) {}

RequestServer::~RequestServer() { Stop(); }

bool RequestServer::Start(std::int32_t listenSocket, ServerSettings settings) {
  Stop();
  settings_ = std::move(settings);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) return false;
  listen_ = listenSocket;
  if (listen_ >= 0) ::fcntl(listen_, F_SETFL, ::fcntl(listen_, F_GETFL) | O_NONBLOCK);
  stopping_ = false;
  backoffUntil_ = 0;
  backoffMs_ = 0;
  thread_ = std::thread([this] { Loop(); });
  return true;
}

void RequestServer::Stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
  thread_.join();
  ::close(wake_);
  wake_ = -1;
}

void RequestServer::Reply(std::uint64_t id, ReplyBytes reply, const RequestLog& lines) {
  bool first = false;
  {
    const std::lock_guard lock(mutex_);
    first = replies_.empty();
    replies_.push_back(Finished{id, std::move(reply), lines});
  }
  // The replies of one commit wake the thread once: it takes every queued reply when it wakes.
  if (!first) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void RequestServer::TakeReplies() {
  std::deque<Finished> ready;
  {
    const std::lock_guard lock(mutex_);
    ready.swap(replies_);
  }
  for (Finished& f : ready) {
    const auto found = connections_.find(f.id);
    if (found == connections_.end()) continue;
    Connection& c = *found->second;
    c.lines = std::move(f.lines);
    c.reply = std::move(f.reply);
    c.written = 0;
    c.state = Connection::State::Writing;
    c.deadline = kiv::clock::DeadlineAfter(settings_.timeoutMs);
    // A short reply fits the socket's buffer: it goes now, not after one more wait.
    if (c.reply.bytes.empty())
      Close(c);
    else
      Write(c);
  }
}

void RequestServer::Loop() {
  std::vector<pollfd> fds;
  std::vector<std::uint64_t> ids;
  for (;;) {
    TakeReplies();
    bool stopping;
    {
      const std::lock_guard lock(mutex_);
      stopping = stopping_;
    }
    if (stopping && listen_ >= 0) {
      ::close(listen_);
      listen_ = -1;
    }
    if (stopping && connections_.empty()) break;

    const std::uint64_t now = kiv::clock::NowMs();
    std::uint64_t deadline = kiv::clock::kNever;
    fds.assign(1, pollfd{wake_, POLLIN, 0});
    ids.assign(1, 0);
    const bool accepting = listen_ >= 0 && connections_.size() < settings_.maxConnections;
    if (accepting && now >= backoffUntil_) {
      fds.push_back(pollfd{listen_, POLLIN, 0});
      ids.push_back(0);
    } else if (accepting) {
      deadline = backoffUntil_;
    }
    for (const auto& [id, c] : connections_) {
      if (c->state == Connection::State::Handling) continue;
      fds.push_back(pollfd{c->fd, static_cast<short>(c->state == Connection::State::Reading ? POLLIN : POLLOUT), 0});
      ids.push_back(id);
      deadline = std::min(deadline, c->deadline);
    }
    const int ready = kiv::clock::Poll(fds.data(), fds.size(), deadline);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      if (fds[0].revents != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
      }
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        if (ids[i] == 0) {
          Accept();
          continue;
        }
        const auto found = connections_.find(ids[i]);
        if (found == connections_.end()) continue;
        Connection& c = *found->second;
        if (c.state == Connection::State::Reading)
          Read(c);
        else if (c.state == Connection::State::Writing)
          Write(c);
      }
    }
    // Connections whose time is up: a request not read whole, a reply not taken.
    const std::uint64_t later = kiv::clock::NowMs();
    std::vector<std::uint64_t> expired;
    for (const auto& [id, c] : connections_)
      if (c->state != Connection::State::Handling && later >= c->deadline) expired.push_back(id);
    for (const std::uint64_t id : expired) {
      Connection& c = *connections_[id];
      if (c.state == Connection::State::Reading) {
        c.lines.AddLog(u"ws_read( %d)=%d\n", c.fd, static_cast<int>(c.in.size()));
        c.lines.AddLog(u"Refused request: no terminator within %u ms\n", settings_.timeoutMs);
        log_.AddBlock(c.lines);
        ::close(c.fd);
        connections_.erase(id);
      } else {
        Close(c);
      }
    }
  }
  for (auto& [id, c] : connections_) ::close(c->fd);
  connections_.clear();
  if (listen_ >= 0) ::close(listen_);
  listen_ = -1;
}

void RequestServer::Accept() {
  for (int n = 0; n < kAcceptsPerRound && connections_.size() < settings_.maxConnections; ++n) {
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      if (error == EAGAIN || error == EWOULDBLOCK) return;
      if (ConnectionOnly(error)) continue;
      // Out of descriptors or memory: the queue keeps the clients until there is room again.
      backoffMs_ = std::min(kLongestBackoffMs, std::max(kFirstBackoffMs, backoffMs_ * 2));
      backoffUntil_ = kiv::clock::DeadlineAfter(backoffMs_);
      log_.AddLog(u"ws_opensv()=-1: error %d, accepting again in %u ms\n", error, backoffMs_);
      return;
    }
    backoffMs_ = 0;
    auto c = std::make_unique<Connection>();
    c->id = nextId_++;
    c->fd = fd;
    c->startTick = win::GetTickCount();
    c->deadline = kiv::clock::DeadlineAfter(settings_.timeoutMs);
    c->lines.AddLog(u"------------------\n");
    c->lines.AddLog(u"ws_opensv()=%d\n", fd);
    std::string peer;
    if (!settings_.clients.AllowsPeerOf(fd, &peer)) {
      c->lines.AddLog(u"Refused peer %hs: not an allowed client\n", peer.c_str());
      log_.AddBlock(c->lines);
      ::close(fd);
      continue;
    }
    connections_.emplace(c->id, std::move(c));
  }
}

void RequestServer::Read(Connection& c) {
  char buffer[kRequestBufferBytes];
  const std::size_t room = kRequestBufferBytes - c.in.size();
  const ssize_t n = ::recv(c.fd, buffer, room, 0);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  const auto drop = [&](int lastRead) {
    c.lines.AddLog(u"ws_read( %d)=%d\n", c.fd, lastRead);
    log_.AddBlock(c.lines);
    ::close(c.fd);
    connections_.erase(c.id);
  };
  if (n < 0) {
    drop(-1);
    return;
  }
  c.in.append(buffer, static_cast<std::size_t>(n));
  if (n > 0 && !HoldsTerminator(c.in)) {
    if (c.in.size() < kRequestBufferBytes) return;
    c.lines.AddLog(u"ws_read( %d)=%d\n", c.fd, static_cast<int>(c.in.size()));
    c.lines.AddLog(u"Refused request: %u bytes without a terminator\n", static_cast<unsigned>(c.in.size()));
    log_.AddBlock(c.lines);
    ::close(c.fd);
    connections_.erase(c.id);
    return;
  }
  // The terminator came, or the client half-closed after sending.
  c.lines.AddLog(u"ws_read( %d)=%d\n", c.fd, static_cast<int>(c.in.size()));
  c.state = Connection::State::Handling;
  c.deadline = kiv::clock::kNever;
  RequestLog lines = std::move(c.lines);
  c.lines.Clear();
  handler_(c.id, c.fd, c.in, std::move(lines));
}

void RequestServer::Write(Connection& c) {
  while (c.written < c.reply.bytes.size()) {
    const ssize_t n = ::send(c.fd, c.reply.bytes.data() + c.written, c.reply.bytes.size() - c.written, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) break;
    c.written += static_cast<std::size_t>(n);
  }
  Close(c);
}

// Ends a connection that was handled: the reply's log lines, the close, the request's time.
void RequestServer::Close(Connection& c) {
  if (c.reply.writeLine != nullptr && !c.reply.bytes.empty()) {
    const int result = c.written == c.reply.bytes.size() ? static_cast<int>(c.written) : -1;
    c.lines.AddLog(c.reply.writeLine, c.fd, static_cast<int>(c.reply.bytes.size()), result);
  }
  const int closed = ::close(c.fd);
  if (closed != 0 || c.reply.logClose) c.lines.AddLog(u"ws_close( %d)=%d\n", c.fd, closed);
  c.lines.AddLog(u"----- %u ms -----\n", win::GetTickCount() - c.startTick);
  log_.AddBlock(c.lines);
  connections_.erase(c.id);
}

}  // namespace kiv::db
