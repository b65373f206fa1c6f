// The link program: one instance per machine. A second start ends at once, telling the user
// when it cannot do what was asked of it (a script while the data server runs, or resident mode
// while no data server runs).
#pragma once

#include <cstdint>
#include <string>

namespace kiv::link {

class CKivLinkApp {
 public:
  // Sets the trace switch from the trace folder of the machine.
  CKivLinkApp();
  // commandLine: the program's arguments as one text (empty: resident mode). Runs the window
  // until it is closed.
  void InitInstance(std::u16string commandLine);
  // 0, or the message number of the first error box of the run.
  std::uint32_t ExitCode() const { return exitCode_; }

 private:
  std::uint32_t exitCode_ = 0;
};

}  // namespace kiv::link
