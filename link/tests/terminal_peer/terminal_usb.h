// The terminal's end of a USB link: between the line (a pty whose other end is the PC's USB
// serial device) and the terminal simulator's stream, it answers every chunk the PC writes with
// "R" (all taken) or, when arranged, "M" and, after the PC's "0", the 16-bit count of bytes it
// did not take. The PC writes each frame in chunks of at most 4096 bytes, so the chunks are
// known from the frames' headers. The terminal asks for a session with its opening: its
// identification frame, 30 bytes long (UsbOpening).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "terminal_relay.h"
#include "terminal_simulator.h"

namespace termpeer {

// The identification frame the terminal opens a USB session with: 30 bytes (a name of 15).
Frame UsbOpening(std::uint16_t session = 0);

class UsbTerminalEnd : public TerminalRelay {
 public:
  explicit UsbTerminalEnd(kiv::UniqueFd line);
  ~UsbTerminalEnd() override;

  // Chunk number n (from 1, over the whole link) is answered "M" with `notTaken` (at most the
  // chunk's size).
  void AnswerMore(int chunk, std::uint16_t notTaken);
  // The same with any count, past the chunk too, as a faulty terminal would answer.
  void AnswerCount(int chunk, std::uint16_t count);
  // The sizes of the chunks as the PC wrote them, in order.
  std::vector<std::size_t> Chunks() const;

 private:
  bool FromLine(const std::uint8_t* bytes, std::size_t n) override;
  bool FromSimulator(const std::uint8_t* bytes, std::size_t n) override { return ToLine(bytes, n); }

  mutable std::mutex mutex_;
  struct More {
    std::uint16_t count;
    bool asIs;
  };
  std::map<int, More> more_;
  std::vector<std::size_t> chunks_;
  // The PC's frame being read: its first bytes until the header is whole, the chunk so far.
  std::vector<std::uint8_t> chunk_;
  std::size_t frameLeft_ = 0;  // 0: the next byte starts a frame
  std::size_t chunkSize_ = 0;
  bool awaitingGo_ = false;
  std::uint16_t notTaken_ = 0;
};

}  // namespace termpeer
