#include "terminal_usb.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock/clock.h"

namespace termpeer {
namespace {

constexpr std::size_t kChunk = 4096;
constexpr std::size_t kHeader = 5;

}  // namespace

Frame UsbOpening(std::uint16_t session) {
  return Identification(session, {'1', 'A', 'T', 0x00, 'W'}, "USB-TERMINAL-01");
}

UsbTerminalEnd::UsbTerminalEnd(kiv::UniqueFd line) : line_(std::move(line)) {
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

UsbTerminalEnd::~UsbTerminalEnd() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

void UsbTerminalEnd::Stop() {
  const char b = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeWrite_.get(), &b, 1);
}

void UsbTerminalEnd::AnswerMore(int chunk, std::uint16_t notTaken) {
  std::lock_guard lock(mutex_);
  more_[chunk] = notTaken;
}

std::vector<std::size_t> UsbTerminalEnd::Chunks() const {
  std::lock_guard lock(mutex_);
  return chunks_;
}

bool UsbTerminalEnd::ToLine(const std::uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(line_.get(), bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool UsbTerminalEnd::ToSimulator(const std::uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(relayEnd_.get(), bytes, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

void UsbTerminalEnd::FromPc(const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = bytes[i];
    if (awaitingGo_) {
      // The PC's "0" after an "M": the count of what was not taken follows.
      if (b == '0') {
        awaitingGo_ = false;
        const std::uint8_t count[2] = {static_cast<std::uint8_t>(notTaken_), static_cast<std::uint8_t>(notTaken_ >> 8)};
        ToLine(count, 2);
      }
      continue;
    }
    chunk_.push_back(b);
    if (frameLeft_ == 0) {
      if (chunk_.size() < kHeader) continue;
      frameLeft_ = kHeader + (chunk_[3] | (chunk_[4] << 8)) + 2;
      chunkSize_ = std::min(frameLeft_, kChunk);
    }
    if (chunk_.size() < chunkSize_) continue;
    std::uint16_t notTaken = 0;
    {
      std::lock_guard lock(mutex_);
      chunks_.push_back(chunk_.size());
      const auto it = more_.find(static_cast<int>(chunks_.size()));
      if (it != more_.end()) notTaken = std::min<std::uint16_t>(it->second, static_cast<std::uint16_t>(chunk_.size()));
    }
    // The answer goes out before the simulator sees the bytes, so it precedes any reply.
    const std::size_t taken = chunk_.size() - notTaken;
    if (notTaken == 0) {
      const std::uint8_t r = 'R';
      ToLine(&r, 1);
    } else {
      const std::uint8_t m = 'M';
      ToLine(&m, 1);
      awaitingGo_ = true;
      notTaken_ = notTaken;
    }
    ToSimulator(chunk_.data(), taken);
    frameLeft_ -= taken;
    chunk_.clear();
    chunkSize_ = std::min(frameLeft_, kChunk);
  }
}

void UsbTerminalEnd::Serve() {
  std::uint8_t buffer[8192];
  while (true) {
    pollfd fds[3] = {{line_.get(), POLLIN, 0}, {relayEnd_.get(), POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
    const int ready = kiv::clock::Poll(fds, 3, kiv::clock::kNever);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[2].revents != 0) return;
    if (fds[0].revents != 0) {
      const ssize_t n = ::read(line_.get(), buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return;
      FromPc(buffer, static_cast<std::size_t>(n));
    }
    if (fds[1].revents != 0) {
      const ssize_t n = ::recv(relayEnd_.get(), buffer, sizeof buffer, 0);
      if (n <= 0) return;
      if (!ToLine(buffer, static_cast<std::size_t>(n))) return;
    }
  }
}

}  // namespace termpeer
