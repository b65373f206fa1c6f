// The connected end of a transport as a session uses it: blocking receives with the transport's
// frame time-outs (FrameSource), one send per frame, and a look at bytes that have already
// arrived, without waiting and without taking them.
#pragma once

#include <cstdint>
#include <span>

#include "kivzlynk/frame_receive.h"

namespace kiv::zly {

// An operation that the transport, or in the every-interface mode the port's kind, does not offer.
inline constexpr int kNotOffered = -30;

class Transport : public FrameSource {
 public:
  // Sends all of bytes: their number, or a negative transport code (kTransportTimeout when
  // the peer took nothing within the transport's time-out).
  virtual int Send(std::span<const std::uint8_t> bytes) = 0;
  // Copies up to dst.size() bytes that have already arrived without consuming them: their
  // number (0: nothing yet), or a negative transport code.
  virtual int Peek(std::span<std::uint8_t> dst) = 0;

  // The system call that failed last and its error code, for the port's error record (none:
  // no call failed).
  struct FailedCall {
    const char* call = nullptr;
    std::uint32_t error = 0;
  };
  virtual FailedCall LastFailure() const { return failure_; }

 protected:
  void NoteFailure(const char* call, int error) { failure_ = {call, static_cast<std::uint32_t>(error)}; }

 private:
  FailedCall failure_;
};

}  // namespace kiv::zly
