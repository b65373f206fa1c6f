// The machine's serial ports (comm.h) and the side channel of their modem lines.
//
// Device map: $KIV_ROOT/dev/<NAME> is a symbolic link to the host device node that the port
// <NAME> ("COM6") opens, the end of a pty pair whose other end the port's peer serves. A test
// makes one with socat ("pty,raw,echo=0,link=$KIV_ROOT/dev/COM1"), a stand-in binds one at run
// time. Names are letters and digits, compared without regard to case; a link that does not
// end at a character device is no port.
//
// Side channel: $KIV_ROOT/dev/<NAME>.lines holds the line states. The peer sets DSR, CTS, RING
// and RLSD, raises line errors and says how it takes an open; the port sets DTR, RTS and break.
// Until a peer says otherwise DSR and CTS are on and opens go through (a pty's peer is there and
// ready). Changes wake the port's waits at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/base/types.h"

namespace kiv::serial {

// Points the port's name at a device node, replacing an earlier binding in one step.
bool BindPort(std::u16string_view name, const std::filesystem::path& node);
bool UnbindPort(std::u16string_view name);
// The device node the port opens; nothing when the map has no such port.
std::optional<std::filesystem::path> PortNode(std::u16string_view name);

// How the peer takes an open of the port: at once, not yet (the open waits, as a radio link is
// being made), or not at all (the open fails with ERROR_NOT_READY).
enum class PeerAnswer : std::uint8_t { Open = 0, Hold = 1, Refuse = 2 };

struct Lines {
  // Driven by the peer.
  bool dsr = true;
  bool cts = true;
  bool ring = false;
  bool rlsd = false;
  win::DWORD errors = 0;  // CE_ bits not yet taken by ClearCommError
  PeerAnswer answer = PeerAnswer::Open;
  // Driven by the port.
  bool dtr = false;
  bool rts = false;
  bool breakOn = false;
};

enum class PeerLine { Dsr, Cts, Ring, Rlsd };

// The lines as they stand; the defaults for a port nobody has touched.
Lines ReadLines(std::u16string_view name);
// Peer side. False when the name is no valid port name or the side channel cannot be written.
bool SetPeerLine(std::u16string_view name, PeerLine line, bool on);
// Adds CE_ error bits that the port's next ClearCommError reports.
bool RaiseLineErrors(std::u16string_view name, win::DWORD errors);
bool SetPeerAnswer(std::u16string_view name, PeerAnswer answer);

}  // namespace kiv::serial
