#include "terminal_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock/clock.h"

namespace termpeer {
namespace {

// A socket or a pty: send where it is a socket (no SIGPIPE), write where it is not.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::send(fd, bytes, n, MSG_NOSIGNAL);
    if (w < 0 && errno == ENOTSOCK) w = ::write(fd, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

TerminalRelay::TerminalRelay(kiv::UniqueFd line) : line_(std::move(line)) {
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
}

TerminalRelay::~TerminalRelay() { Finish(); }

void TerminalRelay::Start() {
  thread_ = std::thread([this, reservation = kiv::clock::Participant::Reserve()]() mutable {
    kiv::clock::Participant participant(std::move(reservation));
    Serve();
    relayEnd_.reset();
  });
}

void TerminalRelay::Stop() {
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite_.get(), &b, 1);
}

void TerminalRelay::Finish() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

bool TerminalRelay::ToLine(const std::uint8_t* bytes, std::size_t n) { return WriteAll(line_.get(), bytes, n); }

bool TerminalRelay::ToSimulator(const std::uint8_t* bytes, std::size_t n) {
  return WriteAll(relayEnd_.get(), bytes, n);
}

void TerminalRelay::Serve() {
  std::uint8_t buffer[8192];
  while (true) {
    pollfd fds[3] = {{line_.get(), POLLIN, 0}, {relayEnd_.get(), POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
    const int ready = kiv::clock::Poll(fds, 3, kiv::clock::kNever);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[2].revents != 0) return;
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(line_.get(), buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0 || !FromLine(buffer, static_cast<std::size_t>(n))) return;
    }
    if (fds[1].revents != 0) {
      const ssize_t n = ::recv(relayEnd_.get(), buffer, sizeof buffer, 0);
      if (n <= 0 || !FromSimulator(buffer, static_cast<std::size_t>(n))) return;
    }
  }
}

}  // namespace termpeer
