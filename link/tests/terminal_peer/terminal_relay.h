// A relay between a terminal's line and the simulator's stream, on a thread of its own: the
// socket pair whose one end the simulator's TerminalLink takes, the wake pipe and the loop that
// hands what comes from either side to the terminal end that derives from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>

#include "platform/base/unique_fd.h"

namespace termpeer {

class TerminalRelay {
 public:
  TerminalRelay(const TerminalRelay&) = delete;
  TerminalRelay& operator=(const TerminalRelay&) = delete;

  // The stream end for the simulator's TerminalLink (once).
  kiv::UniqueFd TakeSimulatorEnd() { return std::move(simulatorEnd_); }
  void Stop();

 protected:
  explicit TerminalRelay(kiv::UniqueFd line);
  virtual ~TerminalRelay();
  // Called at the end of the deriving constructor, and at the start of its destructor.
  void Start();
  void Finish();

  // What came from the line and from the simulator; false ends the relay.
  virtual bool FromLine(const std::uint8_t* bytes, std::size_t n) = 0;
  virtual bool FromSimulator(const std::uint8_t* bytes, std::size_t n) = 0;
  bool ToLine(const std::uint8_t* bytes, std::size_t n);
  bool ToSimulator(const std::uint8_t* bytes, std::size_t n);

 private:
  void Serve();

  kiv::UniqueFd line_, relayEnd_, simulatorEnd_, wakeRead_, wakeWrite_;
  std::thread thread_;
};

}  // namespace termpeer
