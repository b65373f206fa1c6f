// The terminal's end of an IrLMP connection: the PC's frames (a 16-bit length, IrCOMM's
// control-length byte and its control bytes, then data) become the simulator's byte stream, and
// what the simulator says goes back in frames of at most 2044 data bytes behind a zero
// control-length byte.
#pragma once

#include <vector>

#include "terminal_relay.h"

namespace termpeer {

class IrlmpTerminalEnd : public TerminalRelay {
 public:
  explicit IrlmpTerminalEnd(kiv::UniqueFd line);
  ~IrlmpTerminalEnd() override;

  // A frame of only its control-length byte, as a faulty terminal sends it.
  void SendControlOnly() { SendFrame(nullptr, 0); }

 private:
  bool FromLine(const std::uint8_t* bytes, std::size_t n) override;
  bool FromSimulator(const std::uint8_t* bytes, std::size_t n) override;
  bool SendFrame(const std::uint8_t* data, std::size_t n);

  std::vector<std::uint8_t> in_;  // the PC's bytes not yet a whole frame
};

}  // namespace termpeer
