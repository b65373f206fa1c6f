// Every interface at once: a connection's data operations go by the kind its port holds at the
// moment of each call, as the connection manager sets and resets it. While the port's kind is
// the connection's own transport's, that transport serves the call; a port without a connection
// (255) or of a kind no transport has is refused with kNotOffered, and the transport of another
// kind knows no handle of this connection.
#pragma once

#include <array>
#include <atomic>

#include "kivzlynk/transport.h"

namespace kiv::zly {

inline constexpr int kUnknownHandle = -1;

class KindRoute : public Transport {
 public:
  KindRoute(const std::atomic<int>& portKind, int kind, Transport& own) : portKind_(portKind), kind_(kind), own_(own) {}

  int Recv(std::span<std::uint8_t> dst) override;
  int RecvShort(std::span<std::uint8_t> dst) override;
  int Send(std::span<const std::uint8_t> bytes) override;
  int Peek(std::span<std::uint8_t> dst) override;
  FailedCall LastFailure() const override { return own_.LastFailure(); }

  // 0 when the connection's own transport serves the port's kind now, else the code to return.
  int Refusal() const;

 private:
  const std::atomic<int>& portKind_;
  const int kind_;
  Transport& own_;
};

}  // namespace kiv::zly
