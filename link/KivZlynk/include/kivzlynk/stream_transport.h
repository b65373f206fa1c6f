// A transport over a connected stream descriptor (a socket pair, a raw TCP connection): reads
// and writes loop to the asked length on the platform clock, so tests on a virtual clock run
// long time-outs in no time.
#pragma once

#include <cstdint>

#include "kivzlynk/transport.h"
#include "platform/base/unique_fd.h"

namespace kiv::zly {

struct StreamTimeouts {
  std::uint32_t recvMs = 60000;      // a frame's bytes once it has begun, and every reply
  std::uint32_t recvShortMs = 1000;  // the first bytes of a command frame the PC waits for
  std::uint32_t sendMs = 60000;
};

class StreamTransport : public Transport {
 public:
  explicit StreamTransport(UniqueFd fd, StreamTimeouts timeouts = {});

  int Recv(std::span<std::uint8_t> dst) override;
  int RecvShort(std::span<std::uint8_t> dst) override;
  int Send(std::span<const std::uint8_t> bytes) override;
  int Peek(std::span<std::uint8_t> dst) override;

  int fd() const { return fd_.get(); }
  void Close() { fd_.reset(); }

 protected:
  // Called after every piece a receive got (a transport may pace its peer here).
  virtual void AfterReceivedPiece() {}

 private:
  int RecvWithin(std::span<std::uint8_t> dst, std::uint32_t timeoutMs);

  UniqueFd fd_;
  StreamTimeouts timeouts_;
};

// Transport codes beside the time-out: the peer closed the connection, or a system call failed.
inline constexpr int kTransportClosed = -1;
inline constexpr int kTransportFailed = -2;

}  // namespace kiv::zly
