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
#include "socket_transfer.h"
#include "trace.h"
#include "transports.h"

namespace prnlib {
namespace {

constexpr std::uint64_t kMsPerSecond = 1000;

constexpr std::uint32_t kOpenOp = trace::kWlanBase + trace::kOpenLink;

// Waits for the socket to become ready for `events` until the deadline; true when ready.
bool WaitReady(int fd, short events, std::uint64_t deadline) {
  pollfd p{fd, events, 0};
  return kiv::clock::Poll(&p, 1, deadline) > 0;
}

}  // namespace

int WlanOpen(State& state) {
  trace::Write(kOpenOp, 1, 0, static_cast<std::uint32_t>(state.wlan.port), state.wlan.receiveTimeout);
  if (state.wlanSocket) return SocketFailed(kOpenOp, 2, state.wlanSocket.get(), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(state.wlan.port));
  const std::string text(state.wlan.address, std::find(state.wlan.address, state.wlan.address + 16, u'\0'));
  if (::inet_pton(AF_INET, text.c_str(), &address.sin_addr) != 1) return SocketFailed(kOpenOp, 3, -1, 0);
  kiv::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return SocketFailed(kOpenOp, 4, -1, errno);
  // The connect is bounded by the receive time-out, so an absent printer cannot hold the
  // caller for the system's TCP time-out.
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) return SocketFailed(kOpenOp, 5, fd.get(), errno);
    const std::uint64_t deadline = kiv::clock::DeadlineAfter(state.wlan.receiveTimeout * kMsPerSecond);
    if (!WaitReady(fd.get(), POLLOUT, deadline)) return SocketFailed(kOpenOp, 6, fd.get(), ETIMEDOUT);
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
      return SocketFailed(kOpenOp, 7, fd.get(), error);
  }
  const int one = 1;
  ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  trace::Write(kOpenOp, 8, static_cast<std::uint32_t>(fd.get()), 0, kPrnOk);
  state.wlanSocket = std::move(fd);
  return kPrnOk;
}

void WlanClose(State& state) { state.wlanSocket.reset(); }

namespace {

SocketTransfer Transfer(const State& state) {
  return {state.wlanSocket.get(), static_cast<int>(std::min<win::DWORD>(state.tuning.packSizeWLAN, 1 << 30)),
          state.tuning.retryWLAN, state.tuning.intervalWLAN,
          static_cast<std::uint64_t>(state.wlan.receiveTimeout) * kMsPerSecond, trace::kWlanBase};
}

}  // namespace

int WlanSend(State& state, const win::BYTE* bytes, int count, int* sent) {
  return SocketSend(state, Transfer(state), bytes, count, sent);
}

int WlanReceive(State& state, win::BYTE* buffer, int count, int* received) {
  return SocketReceive(state, Transfer(state), buffer, count, received);
}

}  // namespace prnlib
