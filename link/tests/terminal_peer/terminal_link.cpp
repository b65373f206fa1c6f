#include "terminal_link.h"

#include <poll.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock/clock.h"

namespace termpeer {

TerminalLink::TerminalLink(TerminalSimulator& simulator, kiv::UniqueFd fd) : simulator_(simulator), fd_(std::move(fd)) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) == 0) {
    wakeRead_.reset(pipeFds[0]);
    wakeWrite_.reset(pipeFds[1]);
  }
  thread_ = std::thread([this, reservation = kiv::clock::Participant::Reserve()]() mutable {
    kiv::clock::Participant participant(std::move(reservation));
    Serve();
    fd_.reset();  // the terminal hangs up
    finished_ = true;
  });
}

TerminalLink::~TerminalLink() {
  Stop();
  Join();
}

void TerminalLink::Stop() {
  if (wakeWrite_) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_.get(), &b, 1);
  }
}

void TerminalLink::Join() {
  if (thread_.joinable()) thread_.join();
}

bool TerminalLink::Flush() {
  if (!WriteAll(simulator_.TakeOutput())) return false;
  // A pause in the terminal's plan passes on the clock, then the plan goes on.
  while (const std::uint32_t ms = simulator_.TakePause()) {
    win::Sleep(ms);
    simulator_.Resume();
    if (!WriteAll(simulator_.TakeOutput())) return false;
  }
  return true;
}

bool TerminalLink::WriteAll(const Bytes& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void TerminalLink::Serve() {
  simulator_.Begin();
  if (!Flush()) return;
  std::uint8_t buffer[65536];
  while (true) {
    pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
    const int ready = kiv::clock::Poll(fds, 2, kiv::clock::kNever);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (fds[1].revents & POLLIN) != 0) return;
    const ssize_t n = ::recv(fd_.get(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    simulator_.Feed(std::span(buffer, static_cast<std::size_t>(n)));
    if (!Flush()) return;
  }
}

}  // namespace termpeer
