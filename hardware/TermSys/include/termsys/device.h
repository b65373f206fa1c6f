// The simulated device behind TermSys: its configurable state and the journal of what the
// programs asked it to do. One device per machine: every process of the machine (the menu, the
// status bar, a test driving them) sees the same state, kept under the machine's run folder
// ($KIV_ROOT/run/termsys: a file every process maps, holding the state as "name=value" lines
// and the newest journal lines, one per action; older lines go on in the file "journal"), so it
// can also be read and set from outside (tools/kivtermsys).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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

  // What the status bar reads: power, battery and the WLAN adapter as the platform reports them.
  bool externalPower = false;
  std::optional<std::uint32_t> batteryPercent = 100;  // none: the battery gives no reading
  bool wlanDriver = true;                              // false: the network driver cannot be opened
  std::u16string wlanAddress = u"192.168.0.20";        // "" or "0.0.0.0": no address yet
  std::optional<std::int32_t> wlanRssi = -60;          // dBm; none: the signal query fails

  bool operator==(const DeviceState&) const = default;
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

// The state as the text kept in the run folder: one "name=value" line per setting, e.g.
// "inIoBox=1", "model=9,0,0", "deviceId=KIVT0000042", "systemName.1=\Storage",
// "defaultKey.33=195", "userKey.3.21=112", "batteryPercent=none", "wlanRssi=-80".
std::string StateText(const DeviceState& state);
// Sets one setting of that text. False (state unchanged) for an unknown name or a value that
// does not fit it.
bool ApplySetting(DeviceState& state, std::string_view name, std::string_view value);
// A journal entry as its line: the function name, then the arguments, blank-separated; and back
// (nothing for a line that is not one).
std::string JournalLine(const JournalEntry& entry);
std::optional<JournalEntry> JournalEntryOf(std::string_view line);

}  // namespace kiv::termsys
