// The simulated device behind TermSys: its configurable state and the journal of what the
// programs asked it to do. One device per process.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kiv::termsys {

struct DeviceState {
  std::map<std::uint32_t, std::u16string> systemNames{{1, u""}, {2, u""}, {4, u""}};
  bool inIoBox = false;
  bool modelKnown = true;
  std::array<std::uint32_t, 3> model{7, 0, 0};
  std::u16string deviceId = u"KIVT0000001";
  std::uint32_t userId = 0;
  std::map<std::uint32_t, std::uint8_t> defaultKeys{{0, 0xC1}, {1, 0xC2}, {33, 0xC3}, {34, 0xC4}};

  // Kept as the programs set them.
  std::uint32_t inputMode = 0;
  std::uint32_t enableKeyMode = 31;
  std::uint32_t fnKeyOperation = 0;
  bool userDefineKeyState = false;
  bool emulateMouse = false;
  std::map<std::uint32_t, std::uint32_t> normalUserKeys;                           // key -> virtual key
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> userKeys;     // (mode, key) -> virtual key
  std::uint32_t backlightExternalPower = 30;
  std::uint32_t backlightBattery = 15;
  bool wlanOn = true;
  bool powerOffActive = true;
  bool apoActive = true;
  bool buzzerOn = false;
  bool vibratorOn = false;
  std::uint32_t ledColour = 0;
  std::uint32_t softResets = 0;
};

// One call that acts on the device, with its arguments as passed.
struct JournalEntry {
  std::string function;
  std::vector<std::uint32_t> arguments;
  bool operator==(const JournalEntry&) const = default;
};

// Back to a fresh device with an empty journal.
void Reset();
// Changes the state under the device's lock (tests set identity, cradle, folders ...).
void Configure(const std::function<void(DeviceState&)>& change);
DeviceState State();
std::vector<JournalEntry> Journal();
void ClearJournal();

}  // namespace kiv::termsys
