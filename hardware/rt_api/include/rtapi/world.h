// The radio world of the Bluetooth stack stand-in (rt_api.h), and what tests see of the stack.
//
// The world file $KIV_ROOT/rt_api/world.ini (UTF-8) is read when the stack starts and again by
// every call that looks at remote devices, so a test may change it between steps:
//
//   [local]
//   address=00:80:C8:00:00:01        the terminal's own address
//   name=KIV-TERMINAL
//   [device <anything>]              one section per remote device in range
//   address=00:11:22:33:44:55
//   name=Printer A
//   class=0x040680                   class of device
//   passkey=1234                     bonding needs this fixed PIN; none: bonding always fails
//   services=1101:1,1105:2,1116      service classes (hex) with their RFCOMM channels
//   serialpeer=/tmp/x/peer           host pty a serial profile's virtual port is bound to
//   serialconnectms=0                how long opening that port takes (the radio link)
//   pandelayms=0                     how long a PAN connection takes
//   headset=accept                   accept, refuse or silent (never answers)
//   inquiryms=0                      when, after an inquiry starts, the device answers it
//   namelookup=1                     0: name requests to it fail
//   inbox=/tmp/x/inbox               where object pushes to it land (default
//                                    $KIV_ROOT/rt_api/inbox/<address without colons>)
//   [ports]
//   COM7=/tmp/x/shared               ports the stack offers on its own, bound at start
//
// The journal $KIV_ROOT/rt_api/journal.log holds one line per stack call ("rx_sdk_init()"),
// pass keys masked; the event hooks below act on the stack of this process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "rtapi/rt_api.h"

namespace kiv::rtapi {

std::filesystem::path WorldFile();
std::filesystem::path JournalFile();

// The journal's lines, and how many times the stack was started.
std::vector<std::string> Journal();
int StackStarts();

// The shared page's re-initialisation word.
std::uint32_t ReinitWord();
void SetReinitWord(std::uint32_t value);

// Test hooks on the stack of this process: an event delivered on the stack thread (as the
// stack's own events are), and the re-initialisation the stack goes through (word 1 and event 5,
// then event 7 when it is back).
void InjectEvent(std::uint32_t type, std::uint32_t kind, const RxRemoteDevice& device);
void BeginReinitialisation();
void EndReinitialisation();
// Waits until the stack thread has delivered every event queued so far.
void DrainEvents();

// A record of a world device as the stack reports it (address, name, class of device).
RxRemoteDevice DeviceRecord(const std::u16string& address, const std::u16string& name, std::uint32_t classOfDevice);

}  // namespace kiv::rtapi
