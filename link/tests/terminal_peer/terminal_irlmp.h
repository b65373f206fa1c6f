// The terminal's end of an IrLMP connection: the PC's frames (a 16-bit length, IrCOMM's
// control-length byte and its control bytes, then data) become the simulator's byte stream, and
// what the simulator says goes back in frames of at most 2044 data bytes behind a zero
// control-length byte.
#pragma once

#include <thread>

#include "platform/base/unique_fd.h"

namespace termpeer {

class IrlmpTerminalEnd {
 public:
  explicit IrlmpTerminalEnd(kiv::UniqueFd line);
  ~IrlmpTerminalEnd();
  IrlmpTerminalEnd(const IrlmpTerminalEnd&) = delete;
  IrlmpTerminalEnd& operator=(const IrlmpTerminalEnd&) = delete;

  kiv::UniqueFd TakeSimulatorEnd() { return std::move(simulatorEnd_); }
  // A frame of only its control-length byte, as a faulty terminal sends it.
  void SendControlOnly();
  void Stop();

 private:
  void Serve();
  bool SendFrame(const std::uint8_t* data, std::size_t n);

  kiv::UniqueFd line_, relayEnd_, simulatorEnd_, wakeRead_, wakeWrite_;
  std::thread thread_;
};

}  // namespace termpeer
