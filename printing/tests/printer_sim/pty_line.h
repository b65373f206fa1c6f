// A serial line for a printer over Bluetooth: a raw pty pair whose far end (master) the printer
// simulator serves and whose near end (the node's name) the radio world binds the terminal's
// port to. The near end stays open here, so the far end never reads a hang-up between the
// terminal's opens of the port.
#pragma once

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "platform/base/unique_fd.h"

namespace printer_sim {

class PtyLine {
 public:
  PtyLine() {
    char name[256];
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    far_ = kiv::UniqueFd(master);
    near_ = kiv::UniqueFd(slave);
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    name_ = name;
  }
  bool ok() const { return !name_.empty(); }
  // The near end's device node, for the radio world's serialpeer.
  const std::string& name() const { return name_; }
  // The far end, once: for the simulator (Printer::Serve) or a test's own peer.
  kiv::UniqueFd TakeFarEnd() { return std::move(far_); }
  int farEnd() const { return far_.get(); }

 private:
  kiv::UniqueFd far_, near_;
  std::string name_;
};

// The radio world's printer at that address, its serial port the line's near end.
inline std::string WorldWithPrinter(const std::string& address, const std::string& passKey, const PtyLine& line) {
  return "[device printer]\naddress=" + address + "\nname=Printer\npasskey=" + passKey +
         "\nservices=1101:1\nserialpeer=" + line.name() + "\n";
}

}  // namespace printer_sim
