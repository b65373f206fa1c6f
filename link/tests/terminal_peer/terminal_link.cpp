#include "terminal_link.h"

#include <poll.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/clock/clock.h"

namespace termpeer {

TerminalLink::TerminalLink(TerminalSimulator& simulator, kiv::UniqueFd fd, Framing framing)
    : simulator_(simulator), fd_(std::move(fd)), framing_(framing) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) == 0) {
    wakeRead_.reset(pipeFds[0]);
    wakeWrite_.reset(pipeFds[1]);
  }
  thread_ = std::thread([this, reservation = kiv::clock::Participant::Reserve()]() mutable {
    kiv::clock::Participant participant(std::move(reservation));
    if (framing_ == Framing::Raw) {
      Serve();
    } else {
      ServePackets();
    }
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
    ssize_t n = ::send(fd_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = ::write(fd_.get(), bytes.data() + sent, bytes.size() - sent);  // a pty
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
    const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    simulator_.Feed(std::span(buffer, static_cast<std::size_t>(n)));
    pcEnded_ = simulator_.endedByPc.has_value();
    if (!Flush()) return;
  }
}

}  // namespace termpeer

namespace termpeer {

bool TerminalLink::SendPacket(std::uint8_t type, std::span<const std::uint8_t> data) {
  Bytes packet(8 + data.size(), 0);
  packet[0] = type;
  packet[2] = static_cast<std::uint8_t>(data.size() & 0xFF);
  packet[3] = static_cast<std::uint8_t>(data.size() >> 8);
  std::copy(data.begin(), data.end(), packet.begin() + 8);
  return WriteAll(packet);
}

bool TerminalLink::ReadAll(std::uint8_t* dst, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
    const int ready = kiv::clock::Poll(fds, 2, kiv::clock::kNever);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (fds[1].revents & POLLIN) != 0) return false;
    const ssize_t r = ::read(fd_.get(), dst + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

void TerminalLink::ServePackets() {
  constexpr std::size_t kMaxData = 8184;
  Bytes pending;  // the simulator's bytes not yet sent
  bool polled = false;
  auto collect = [&] {
    const Bytes out = simulator_.TakeOutput();
    pending.insert(pending.end(), out.begin(), out.end());
  };
  auto sendData = [&] {
    const std::size_t n = std::min(kMaxData, pending.size());
    const bool ok = SendPacket(0x00, std::span(pending).first(n));
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(n));
    return ok;
  };
  simulator_.Begin();
  collect();
  std::uint8_t header[8];
  while (ReadAll(header, sizeof header)) {
    const std::uint8_t type = header[0];
    Bytes data(static_cast<std::size_t>(header[2] | (header[3] << 8)));
    if (type == 0x10 && !ReadAll(data.data(), data.size())) return;
    switch (type) {
      case 0x0B: SendPacket(0x30); break;
      case 0x31: SendPacket(0x32); break;
      case 0x10:
        simulator_.Feed(data);
        pcEnded_ = simulator_.endedByPc.has_value();
        collect();
        // The answer to the PC's data carries the terminal's own, if it has some.
        if (!pending.empty()) {
          sendData();
        } else {
          SendPacket(0x12);
        }
        break;
      case 0x20:
        if (!pending.empty()) {
          sendData();
        } else if (simulator_.EndSent() || simulator_.endedByPc) {
          SendPacket(0x18);
        } else {
          polled = true;
        }
        break;
      case 0x33:
        SendPacket(0x32);
        SendPacket(0x33);
        break;
      case 0x0C: return;
      default: break;
    }
    while (const std::uint32_t ms = simulator_.TakePause()) {
      win::Sleep(ms);
      simulator_.Resume();
      collect();
    }
    if (polled && !pending.empty()) {
      polled = false;
      sendData();
    }
  }
}

}  // namespace termpeer
