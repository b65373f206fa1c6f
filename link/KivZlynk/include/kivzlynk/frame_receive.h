// Receiving one frame from a transport into the session's buffer, with resynchronisation on a
// damaged header. The fields are looked at only by CheckFrame afterwards.
#pragma once

#include <cstdint>
#include <span>

namespace kiv::zly {

// The receive side of a connected transport (if_recv / if_recv_short). A call delivers the
// bytes asked for and returns their number, or a negative transport code: -5 is the serial
// and USB time-out, -4 the socket time-out.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual int Recv(std::span<std::uint8_t> dst) = 0;
  virtual int RecvShort(std::span<std::uint8_t> dst) = 0;  // about one second on serial lines
};

inline constexpr int kTransportTimeout = -5;
inline constexpr int kSocketTimeout = -4;

// One frame into buffer (at least kFrameBufferSize bytes): 0, 38 time-out, 71 transport
// failure, 86 a header that could not be resynchronised, 39 a length the buffer cannot hold
// (refused before any data byte is read).
int ReceiveFrame(FrameSource& source, std::span<std::uint8_t> buffer);
// The same, but the first 5 bytes come with the short wait, so that a waiting loop can look at
// its own conditions about once a second.
int ReceiveCommandFrame(FrameSource& source, std::span<std::uint8_t> buffer);

// Drops noise before the first 0x00/0x01 of a 5-byte header and completes the header from the
// source: 0, or 86 when none of the 5 bytes can start a frame.
int AlignHeader(FrameSource& source, std::span<std::uint8_t> header);

}  // namespace kiv::zly
