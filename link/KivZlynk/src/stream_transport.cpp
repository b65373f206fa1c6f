#include "kivzlynk/stream_transport.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/clock/clock.h"

namespace kiv::zly {

StreamTransport::StreamTransport(UniqueFd fd, StreamTimeouts timeouts) : fd_(std::move(fd)), timeouts_(timeouts) {}

int StreamTransport::RecvWithin(std::span<std::uint8_t> dst, std::uint32_t timeoutMs) {
  if (!fd_) return kTransportClosed;
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(timeoutMs);
  std::size_t got = 0;
  while (got < dst.size()) {
    pollfd p{fd_.get(), POLLIN, 0};
    const int ready = kiv::clock::Poll(&p, 1, deadline);
    if (ready < 0) {
      if (errno == EINTR) continue;
      NoteFailure("select", errno);
      return kTransportFailed;
    }
    // A read cut by its time limit is a time-out, never a short count.
    if (ready == 0) {
      NoteFailure("select", ETIMEDOUT);
      return kTransportTimeout;
    }
    const ssize_t n = ::recv(fd_.get(), dst.data() + got, dst.size() - got, MSG_DONTWAIT);
    if (n == 0) {
      NoteFailure("recv", ECONNRESET);
      return kTransportClosed;
    }
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      NoteFailure("recv", errno);
      return kTransportFailed;
    }
    got += static_cast<std::size_t>(n);
    AfterReceivedPiece();
  }
  return static_cast<int>(got);
}

int StreamTransport::Recv(std::span<std::uint8_t> dst) { return RecvWithin(dst, timeouts_.recvMs); }

int StreamTransport::RecvShort(std::span<std::uint8_t> dst) { return RecvWithin(dst, timeouts_.recvShortMs); }

int StreamTransport::Send(std::span<const std::uint8_t> bytes) {
  if (!fd_) return kTransportClosed;
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(timeouts_.sendMs);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd_.get(), bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      NoteFailure("send", errno);
      return kTransportFailed;
    }
    pollfd p{fd_.get(), POLLOUT, 0};
    const int ready = kiv::clock::Poll(&p, 1, deadline);
    if (ready == 0) {
      NoteFailure("select", ETIMEDOUT);
      return kTransportTimeout;
    }
    if (ready < 0 && errno != EINTR) {
      NoteFailure("select", errno);
      return kTransportFailed;
    }
  }
  return static_cast<int>(sent);
}

int StreamTransport::Peek(std::span<std::uint8_t> dst) {
  if (!fd_) return kTransportClosed;
  const ssize_t n = ::recv(fd_.get(), dst.data(), dst.size(), MSG_DONTWAIT | MSG_PEEK);
  if (n > 0) return static_cast<int>(n);
  if (n == 0) return kTransportClosed;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  return kTransportFailed;
}

}  // namespace kiv::zly
