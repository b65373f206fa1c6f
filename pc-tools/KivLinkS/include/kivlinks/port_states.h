// The server-mode link program's view of each link port: the state a port is in, and what a
// notification of the link library does to a port in that state, given the event before it.
#pragma once

#include <cstdint>

namespace kiv::links {

enum PortStateValue : std::uint8_t {
  KIVZLY_STATE_NULL = 0,
  KIVZLY_STATE_INIT_START = 1,
  KIVZLY_STATE_INIT_END = 2,
  KIVZLY_STATE_INIT_ERR = 3,
  KIVZLY_STATE_DEINIT_START = 4,
  KIVZLY_STATE_DEINIT_END = 5,
  KIVZLY_STATE_DEINIT_ERR = 6,
  KIVZLY_STATE_OPEN_START = 7,
  KIVZLY_STATE_OPEN_ERR = 8,
  KIVZLY_STATE_IDLE_START = 9,
  KIVZLY_STATE_CLOSE_START = 12,
  KIVZLY_STATE_CLOSE_END = 13,
  KIVZLY_STATE_CLOSE_ERR = 14,
  KIVZLY_STATE_ERROR = 15,
};

// "%s(%d)" of the state's name, "non" for a value without one; the next call overwrites it.
const char16_t* PortStateText(std::uint32_t state);

// What a notification does.
enum class Reaction {
  None,
  InitEnd,      // every port INIT_END, then Open All
  InitError,    // every port INIT_ERR
  OpenEnd,      // the port serves its terminal
  OpenError,
  IdleEnd,      // a terminal's work ended normally: one-shot ends the program, else close the port
  ClosePort,    // the terminal's work ended with an error
  CloseEnd,     // reopen, or DeInit once every port is closed while ending
  CloseError,
  DeinitEnd,    // every port DEINIT_END; then the end of the program while ending
  DeinitError,  // every port DEINIT_ERR; the same
  DeinitOther,  // only the end of the program while ending
};

// The row of the state table for (state, event, previous event of the port).
Reaction ReactionFor(std::uint32_t state, std::uint32_t event, std::uint32_t previous);

// Ports in these states count as closed for the program's end.
bool IsClosedState(std::uint32_t state);

}  // namespace kiv::links
