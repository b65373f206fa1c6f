// TCP in old mode: link bytes travel in packets with an 8-byte header, every PC data packet is
// answered by the terminal, and the PC asks for the terminal's data with polls; a greeting opens
// the connection and a close sequence ends it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kivzlynk/transport.h"
#include "platform/base/unique_fd.h"

namespace kiv::zly {

// Packet types.
inline constexpr std::uint8_t kPacketTerminalData = 0x00;
inline constexpr std::uint8_t kPacketResend = 0x08;
inline constexpr std::uint8_t kPacketGreeting = 0x0B;
inline constexpr std::uint8_t kPacketEnd = 0x0C;
inline constexpr std::uint8_t kPacketPcData = 0x10;
inline constexpr std::uint8_t kPacketTaken = 0x12;
inline constexpr std::uint8_t kPacketNoMore = 0x18;
inline constexpr std::uint8_t kPacketPoll = 0x20;
inline constexpr std::uint8_t kPacketGreetingAnswer = 0x30;
inline constexpr std::uint8_t kPacketGreetingSecond = 0x31;
inline constexpr std::uint8_t kPacketAgree = 0x32;
inline constexpr std::uint8_t kPacketCloseRequest = 0x33;

inline constexpr std::size_t kPacketHeader = 8;
inline constexpr std::size_t kPacketData = 8184;

// The 8-byte header of a packet of the given type and data length.
std::vector<std::uint8_t> PacketHeader(std::uint8_t type, std::uint16_t length = 0);

class TcpPacketTransport : public Transport {
 public:
  explicit TcpPacketTransport(UniqueFd fd, std::uint32_t phaseMs = 60000);

  // The PC's greeting after accept: 0, or a transport code.
  int Greet();
  // The close sequence: mode 1 polls until the terminal has no more, mode 0 agrees on the end
  // the terminal asked for, 0x21 just closes. The socket is closed in every case.
  int Close(int mode);

  int Recv(std::span<std::uint8_t> dst) override;
  int RecvShort(std::span<std::uint8_t> dst) override;
  int Send(std::span<const std::uint8_t> bytes) override;
  int Peek(std::span<std::uint8_t> dst) override;

  int fd() const { return fd_.get(); }

 private:
  int Receive(std::span<std::uint8_t> dst, std::uint32_t waitMs);
  int SendAll(std::span<const std::uint8_t> bytes, std::uint64_t deadline);
  int ReadExactly(std::span<std::uint8_t> dst, std::uint64_t deadline);
  // One packet: its type, with its data in packet_; a negative transport code on failure.
  int ReadPacket(std::uint64_t deadline);
  int WaitFor(std::uint8_t type, std::uint64_t deadline);

  UniqueFd fd_;
  std::uint32_t phaseMs_;
  std::vector<std::uint8_t> packet_;    // data of the last packet read
  std::vector<std::uint8_t> leftover_;  // terminal data not yet delivered
  // A data packet longer than the protocol allows left its data unread: what follows on the
  // stream is no packet header, so nothing more is read from it.
  bool outOfStep_ = false;
};

}  // namespace kiv::zly
