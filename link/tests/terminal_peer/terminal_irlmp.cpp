#include "terminal_irlmp.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/clock/clock.h"

namespace termpeer {
namespace {

constexpr std::size_t kMaxData = 2044;

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, bytes, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

IrlmpTerminalEnd::IrlmpTerminalEnd(kiv::UniqueFd line) : line_(std::move(line)) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
    relayEnd_.reset(pair[0]);
    simulatorEnd_.reset(pair[1]);
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) == 0) {
    wakeRead_.reset(wake[0]);
    wakeWrite_.reset(wake[1]);
  }
  thread_ = std::thread([this, reservation = kiv::clock::Participant::Reserve()]() mutable {
    kiv::clock::Participant participant(std::move(reservation));
    Serve();
    relayEnd_.reset();
  });
}

IrlmpTerminalEnd::~IrlmpTerminalEnd() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void IrlmpTerminalEnd::Stop() {
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite_.get(), &b, 1);
}

bool IrlmpTerminalEnd::SendFrame(const std::uint8_t* data, std::size_t n) {
  std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(n + 1), static_cast<std::uint8_t>((n + 1) >> 8), 0};
  frame.insert(frame.end(), data, data + n);
  return WriteAll(line_.get(), frame.data(), frame.size());
}

void IrlmpTerminalEnd::SendControlOnly() { SendFrame(nullptr, 0); }

void IrlmpTerminalEnd::Serve() {
  std::vector<std::uint8_t> in;  // the PC's bytes not yet a whole frame
  std::uint8_t buffer[8192];
  while (true) {
    pollfd fds[3] = {{line_.get(), POLLIN, 0}, {relayEnd_.get(), POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
    const int ready = kiv::clock::Poll(fds, 3, kiv::clock::kNever);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[2].revents != 0) return;
    if (fds[0].revents != 0) {
      const ssize_t n = ::recv(line_.get(), buffer, sizeof buffer, 0);
      if (n <= 0) return;
      in.insert(in.end(), buffer, buffer + n);
      while (in.size() >= 2) {
        const std::size_t length = in[0] | (in[1] << 8);
        if (in.size() < 2 + length) break;
        // Past the control-length byte and the control bytes it counts.
        const std::size_t control = length > 0 ? 1 + std::min<std::size_t>(in[2], length - 1) : 0;
        if (length > control && !WriteAll(relayEnd_.get(), in.data() + 2 + control, length - control)) return;
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(2 + length));
      }
    }
    if (fds[1].revents != 0) {
      const ssize_t n = ::recv(relayEnd_.get(), buffer, sizeof buffer, 0);
      if (n <= 0) return;
      for (std::size_t at = 0; at < static_cast<std::size_t>(n); at += kMaxData) {
        if (!SendFrame(buffer + at, std::min(kMaxData, static_cast<std::size_t>(n) - at))) return;
      }
    }
  }
}

}  // namespace termpeer
