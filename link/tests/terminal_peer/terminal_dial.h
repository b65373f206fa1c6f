// A terminal on the network: it dials the PC's link over TCP and serves one session with the
// simulator. A PC whose port is not open yet hangs up at once, saying nothing: the terminal then
// dials again, with a simulator made afresh.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/base/unique_fd.h"
#include "terminal_link.h"
#include "terminal_simulator.h"

namespace termpeer {

// A connection to host:port, dialled every 50 ms for up to waitMs; none after that.
kiv::UniqueFd DialPc(const std::string& host, int port, int waitMs);

// One session: prepare() makes the simulator of each attempt. Afterwards `simulator` is the last
// attempt's (none when no PC answered at all).
void ServeOneSession(std::optional<TerminalSimulator>& simulator,
                     const std::function<void(std::optional<TerminalSimulator>&)>& prepare, const std::string& host,
                     int port, int waitMs, TerminalLink::Framing framing = TerminalLink::Framing::Raw);

}  // namespace termpeer
