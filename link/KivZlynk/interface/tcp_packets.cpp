#include "tcp_packets.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "kivzlynk/frame_receive.h"
#include "kivzlynk/stream_transport.h"
#include "platform/clock/clock.h"

namespace kiv::zly {

std::vector<std::uint8_t> PacketHeader(std::uint8_t type, std::uint16_t length) {
  return {type, 0, static_cast<std::uint8_t>(length & 0xFF), static_cast<std::uint8_t>(length >> 8), 0, 0, 0, 0};
}

TcpPacketTransport::TcpPacketTransport(UniqueFd fd, std::uint32_t phaseMs) : fd_(std::move(fd)), phaseMs_(phaseMs) {}

int TcpPacketTransport::SendAll(std::span<const std::uint8_t> bytes, std::uint64_t deadline) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd_.get(), bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return kTransportFailed;
    pollfd p{fd_.get(), POLLOUT, 0};
    if (kiv::clock::Poll(&p, 1, deadline) == 0) return kSocketTimeout;
  }
  return static_cast<int>(sent);
}

int TcpPacketTransport::ReadExactly(std::span<std::uint8_t> dst, std::uint64_t deadline) {
  std::size_t got = 0;
  while (got < dst.size()) {
    pollfd p{fd_.get(), POLLIN, 0};
    const int ready = kiv::clock::Poll(&p, 1, deadline);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return kTransportFailed;
    if (ready == 0) return kSocketTimeout;
    const ssize_t n = ::recv(fd_.get(), dst.data() + got, dst.size() - got, MSG_DONTWAIT);
    if (n == 0) return kTransportClosed;
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return kTransportFailed;
    }
    got += static_cast<std::size_t>(n);
  }
  return static_cast<int>(got);
}

int TcpPacketTransport::ReadPacket(std::uint64_t deadline) {
  if (outOfStep_) return kTransportFailed;
  std::uint8_t header[kPacketHeader];
  if (const int r = ReadExactly(header, deadline); r < 0) return r;
  packet_.clear();
  if (header[0] != kPacketTerminalData) return header[0];
  const std::size_t length = header[2] | (header[3] << 8);
  // A data packet longer than the buffers of the protocol cannot be the terminal's.
  if (length > kPacketData) {
    outOfStep_ = true;
    return kTransportFailed;
  }
  packet_.resize(length);
  if (const int r = ReadExactly(packet_, deadline); r < 0) return r;
  return kPacketTerminalData;
}

int TcpPacketTransport::WaitFor(std::uint8_t type, std::uint64_t deadline) {
  while (true) {
    const int r = ReadPacket(deadline);
    if (r < 0) return r;
    if (r == type) return 0;
  }
}

int TcpPacketTransport::Greet() {
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(phaseMs_);
  if (SendAll(PacketHeader(kPacketGreeting), deadline) < 0) return -2;
  if (const int r = WaitFor(kPacketGreetingAnswer, deadline); r < 0) return r == kSocketTimeout ? r : -2;
  if (SendAll(PacketHeader(kPacketGreetingSecond), deadline) < 0) return -2;
  if (const int r = WaitFor(kPacketAgree, deadline); r < 0) return r == kSocketTimeout ? r : -2;
  return 0;
}

int TcpPacketTransport::Close(int mode) {
  int result = 0;
  if (mode != 0x21 && fd_ && !outOfStep_) {
    const std::uint64_t deadline = kiv::clock::DeadlineAfter(phaseMs_);
    if (mode == 1) {
      // The terminal tells with 0x18 that it has nothing more.
      while (true) {
        if (SendAll(PacketHeader(kPacketPoll), deadline) < 0) {
          result = -2;
          break;
        }
        // One poll per 100 ms, however fast the terminal answers with something else.
        const std::uint64_t nextPoll = kiv::clock::DeadlineAfter(100);
        const int r = ReadPacket(nextPoll);
        if (r == kPacketNoMore) break;
        if (r == kPacketTerminalData) leftover_.clear();
        if (r == kTransportClosed) break;
        if (r < 0 && r != kSocketTimeout) {
          result = r;
          break;
        }
        if (kiv::clock::NowMs() >= deadline) {
          result = kSocketTimeout;
          break;
        }
        if (const std::uint64_t now = kiv::clock::NowMs(); now < nextPoll) {
          win::Sleep(static_cast<win::DWORD>(nextPoll - now));
        }
      }
    } else {
      int r = SendAll(PacketHeader(kPacketCloseRequest), deadline);
      if (r >= 0) r = WaitFor(kPacketAgree, deadline);
      if (r >= 0) r = WaitFor(kPacketCloseRequest, deadline);
      if (r >= 0) r = SendAll(PacketHeader(kPacketAgree), deadline);
      if (r < 0 && r != kTransportClosed) result = r == kSocketTimeout ? r : -2;
    }
    if (result == 0) SendAll(PacketHeader(kPacketEnd), deadline);
  }
  if (fd_) ::shutdown(fd_.get(), SHUT_RDWR);
  fd_.reset();
  return result;
}

int TcpPacketTransport::Send(std::span<const std::uint8_t> bytes) {
  if (!fd_) return kTransportClosed;
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(phaseMs_);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t n = std::min(kPacketData, bytes.size() - done);
    std::vector<std::uint8_t> packet = PacketHeader(kPacketPcData, static_cast<std::uint16_t>(n));
    packet.insert(packet.end(), bytes.begin() + static_cast<long>(done), bytes.begin() + static_cast<long>(done + n));
    while (true) {
      if (const int r = SendAll(packet, deadline); r < 0) return r;
      const int answer = ReadPacket(deadline);
      if (answer < 0) return answer;
      if (answer == kPacketResend) continue;
      // The terminal may answer with its own data: kept for the next receive.
      if (answer == kPacketTerminalData) leftover_.insert(leftover_.end(), packet_.begin(), packet_.end());
      break;
    }
    done += n;
  }
  return static_cast<int>(done);
}

int TcpPacketTransport::Receive(std::span<std::uint8_t> dst, std::uint32_t waitMs) {
  if (!fd_) return kTransportClosed;
  std::size_t got = std::min(dst.size(), leftover_.size());
  std::copy_n(leftover_.begin(), got, dst.begin());
  leftover_.erase(leftover_.begin(), leftover_.begin() + static_cast<long>(got));
  const std::uint64_t limit = kiv::clock::DeadlineAfter(phaseMs_);
  while (got < dst.size()) {
    if (SendAll(PacketHeader(kPacketPoll), limit) < 0) return kTransportFailed;
    const int r = ReadPacket(std::min(limit, kiv::clock::DeadlineAfter(waitMs)));
    // A read cut by its time limit is a time-out, never a short count.
    if (r == kSocketTimeout) return waitMs < phaseMs_ ? kSocketTimeout : kTransportTimeout;
    if (r < 0) return r;
    if (r != kPacketTerminalData) continue;  // a control packet: ask again
    const std::size_t n = std::min(dst.size() - got, packet_.size());
    std::copy_n(packet_.begin(), n, dst.begin() + static_cast<long>(got));
    leftover_.insert(leftover_.end(), packet_.begin() + static_cast<long>(n), packet_.end());
    got += n;
  }
  return static_cast<int>(got);
}

int TcpPacketTransport::Recv(std::span<std::uint8_t> dst) { return Receive(dst, phaseMs_); }

int TcpPacketTransport::RecvShort(std::span<std::uint8_t> dst) { return Receive(dst, 1000); }

int TcpPacketTransport::Peek(std::span<std::uint8_t> dst) {
  if (!fd_) return kTransportClosed;
  const std::size_t n = std::min(dst.size(), leftover_.size());
  std::copy_n(leftover_.begin(), n, dst.begin());
  return static_cast<int>(n);
}

}  // namespace kiv::zly
