// WLAN: a TCP connection to the printer, non-blocking; every wait is a poll on the process clock.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <string>

#include "platform/clock/clock.h"
#include "trace.h"
#include "transports.h"

namespace prnlib {
namespace {

constexpr std::uint64_t kMsPerSecond = 1000;

constexpr std::uint32_t kOpenOp = trace::kWlanBase + trace::kOpenLink;
constexpr std::uint32_t kSendOp = trace::kWlanBase + trace::kSendLink;
constexpr std::uint32_t kReceiveOp = trace::kWlanBase + trace::kReceiveLink;

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// A failure's trace record with the system error, and the result to give.
int Failed(std::uint32_t operation, std::uint32_t step, int fd, int error, int result = kPrnFailed) {
  trace::Write(operation, step, static_cast<std::uint32_t>(fd), static_cast<std::uint32_t>(error),
               static_cast<std::uint32_t>(result));
  return result;
}

// Waits for the socket to become ready for `events` until the deadline; true when ready.
bool WaitReady(int fd, short events, std::uint64_t deadline) {
  pollfd p{fd, events, 0};
  return kiv::clock::Poll(&p, 1, deadline) > 0;
}

}  // namespace

int WlanOpen(State& state) {
  trace::Write(kOpenOp, 1, 0, static_cast<std::uint32_t>(state.wlan.port), state.wlan.receiveTimeout);
  if (state.wlanSocket) return Failed(kOpenOp, 2, state.wlanSocket.get(), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(state.wlan.port));
  const std::string text(state.wlan.address, std::find(state.wlan.address, state.wlan.address + 16, u'\0'));
  if (::inet_pton(AF_INET, text.c_str(), &address.sin_addr) != 1) return Failed(kOpenOp, 3, -1, 0);
  kiv::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return Failed(kOpenOp, 4, -1, errno);
  // The connect is bounded by the receive time-out, so an absent printer cannot hold the
  // caller for the system's TCP time-out.
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) return Failed(kOpenOp, 5, fd.get(), errno);
    const std::uint64_t deadline = kiv::clock::DeadlineAfter(state.wlan.receiveTimeout * kMsPerSecond);
    if (!WaitReady(fd.get(), POLLOUT, deadline)) return Failed(kOpenOp, 6, fd.get(), ETIMEDOUT);
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
      return Failed(kOpenOp, 7, fd.get(), error);
  }
  const int one = 1;
  ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  trace::Write(kOpenOp, 8, static_cast<std::uint32_t>(fd.get()), 0, kPrnOk);
  state.wlanSocket = std::move(fd);
  return kPrnOk;
}

void WlanClose(State& state) { state.wlanSocket.reset(); }

int WlanSend(State& state, const win::BYTE* bytes, int count, int* sent) {
  const int fd = state.wlanSocket.get();
  const int piece = static_cast<int>(std::max<win::DWORD>(1, state.tuning.packSizeWLAN));
  win::DWORD attempts = 0;
  int done = 0;
  while (done < count) {
    if (state.resumed) break;
    const ssize_t n = ::send(fd, bytes + done, static_cast<std::size_t>(std::min(piece, count - done)), MSG_NOSIGNAL);
    if (state.resumed) {
      if (n > 0) done += static_cast<int>(n);
      break;
    }
    if (n >= 0) {
      done += static_cast<int>(n);
      attempts = 0;
      continue;
    }
    if (!WouldBlock(errno)) {
      *sent = done;
      return Failed(kSendOp, 2, fd, errno);
    }
    // One attempt: a wait for room of at most the interval.
    if (++attempts >= state.tuning.retryWLAN) {
      *sent = done;
      return Failed(kSendOp, 3, fd, EAGAIN);
    }
    WaitReady(fd, POLLOUT, kiv::clock::DeadlineAfter(state.tuning.intervalWLAN));
  }
  *sent = done;
  return count > 0 && state.resumed ? kPrnResumed : kPrnOk;
}

int WlanReceive(State& state, win::BYTE* buffer, int count, int* received) {
  const int fd = state.wlanSocket.get();
  const std::uint64_t timeout = static_cast<std::uint64_t>(state.wlan.receiveTimeout) * kMsPerSecond;
  std::uint64_t lastData = kiv::clock::NowMs();
  int done = 0;
  while (done < count) {
    if (state.resumed) break;
    const ssize_t n = ::recv(fd, buffer + done, static_cast<std::size_t>(count - done), 0);
    if (state.resumed) {
      if (n > 0) done += static_cast<int>(n);
      break;
    }
    if (n > 0) {
      done += static_cast<int>(n);
      lastData = kiv::clock::NowMs();
      continue;
    }
    if (n == 0 || !WouldBlock(errno)) {  // the printer closed the connection, or it broke
      *received = done;
      return Failed(kReceiveOp, 2, fd, n == 0 ? 0 : errno);
    }
    const std::uint64_t deadline = lastData + timeout;
    if (kiv::clock::NowMs() >= deadline) {
      *received = done;
      return Failed(kReceiveOp, 3, fd, ETIMEDOUT, kPrnTimeout);
    }
    WaitReady(fd, POLLIN, std::min(deadline, kiv::clock::DeadlineAfter(state.tuning.intervalWLAN)));
  }
  *received = done;
  return count > 0 && state.resumed ? kPrnResumed : kPrnOk;
}

}  // namespace prnlib
