/*
 * Exports the terminal's Sys calls as thin wrappers over the shared device state. Getters go
 * through Query, which only looks at the state and leaves no journal line; setters and actions go
 * through Act, which hands the function's name, its arguments and a small state change to the
 * device store together. Functions that need an output pointer or key record refuse null with 0
 * before touching the device. Only the input mode and the soft reset do something more once the
 * change is made.
 */
#include "termsys/termsys.h"

#include <algorithm>
#include <string_view>

#include "device_store.h"
#include "termsys/terminal_settings.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

using win::BYTE;
using win::DWORD;
using win::LPWSTR;
using kiv::termsys::DeviceState;
using kiv::termsys::detail::Assign;
using kiv::termsys::detail::AssignEntry;
namespace detail = kiv::termsys::detail;

namespace {

// The callers pass no buffer size, so these capacities are a contract: a buffer must hold 260 or
// 64 UTF-16 units, terminator included.
constexpr std::size_t kSystemNameCapacity = 260;
constexpr std::size_t kDeviceIdCapacity = 64;
constexpr std::size_t kKeyRecordValues = 16;
constexpr win::UINT kInputModeChanged = 0x906;

// Cuts the text to what fits and always terminates it: 100 characters into a capacity of 64 give
// 63 and the terminator. The capacity must be at least 1, since capacity - 1 would wrap at 0.
void CopyBounded(LPWSTR out, std::size_t capacity, std::u16string_view text) {
  const std::size_t count = std::min(text.size(), capacity - 1);
  text.copy(out, count);
  out[count] = u'\0';
}

// Runs an action on the device and records it in the journal; change says whether it changed
// the state.
template <class Change>
DWORD Act(std::string_view function, std::initializer_list<DWORD> arguments, Change change) {
  // The answer is what the store reports for the whole call, not what the lambda returned: that
  // one only tells the store whether the state differs.
  return detail::Change(function, arguments, change) ? 1 : 0;
}

// The lambda's value is carried out through result, which starts at 0, so a lambda that is not run
// reads as failure.
template <class Read>
DWORD Query(Read read) {
  DWORD result = 0;
  detail::Inspect([&](const DeviceState& state) { result = read(state); });
  return result;
}

}  // namespace

extern "C" {

// A selector without an entry gives 0 and an empty string, so the caller's old buffer contents do
// not pass for a name.
DWORD SysGetSystemName(DWORD selector, LPWSTR buffer) {
  if (buffer == nullptr) return 0;
  return Query([&](const DeviceState& s) -> DWORD {
    const auto it = s.systemNames.find(selector);
    CopyBounded(buffer, kSystemNameCapacity, it == s.systemNames.end() ? u"" : std::u16string_view(it->second));
    return it == s.systemNames.end() ? 0 : 1;
  });
}

// The answer is inverted: 0 means the terminal is in the box, 1 that it is not. The argument has
// no effect.
DWORD SysCheckIOBOX(DWORD) {
  return Query([](const DeviceState& s) -> DWORD { return s.inIoBox ? 0 : 1; });
}

DWORD SysGetInputMode() {
  return Query([](const DeviceState& s) { return s.inputMode; });
}

DWORD SysSetInputMode(DWORD mode) {
  bool changed = false;
  // The lambda's assignment both returns the flag to the store and keeps it for the code below.
  // Setting mode 4 twice makes two journal lines but one message.
  const DWORD result = Act("SysSetInputMode", {mode}, [&](DeviceState& s) { return changed = Assign(s.inputMode, mode); });
  // The status bar redraws its key-mode icon on this message. Posted, not sent: the caller is
  // a screen's thread and the bar another process.
  if (changed) {
    // Without such a window nothing is posted, and the result stays that of the state change.
    if (const win::HWND bar = win::FindWindow(u"NELVO_CLASS_BEZELBAR", nullptr)) {
      win::PostMessage(bar, kInputModeChanged, 0, 0);
    }
  }
  return result;
}

DWORD SysSetEnableKeyMode(DWORD keyMask) {
  return Act("SysSetEnableKeyMode", {keyMask}, [&](DeviceState& s) { return Assign(s.enableKeyMode, keyMask); });
}

// Only the first value of the record is read, stored and journalled. A value of 0 still makes an
// entry; it does not remove one.
DWORD SysSetNormalUserDefineKey(DWORD key, const DWORD* record) {
  if (record == nullptr) return 0;
  return Act("SysSetNormalUserDefineKey", {key, record[0]},
             [&](DeviceState& s) { return AssignEntry(s.normalUserKeys, key, record[0]); });
}

DWORD SysSetUserDefineKey(DWORD inputMode, DWORD key, const DWORD* record) {
  if (record == nullptr) return 0;
  static_assert(kKeyRecordValues == 16, "a key record is sixteen values; only the first is a key code");
  // Input mode and key together form the map key, so key 21 can have one binding in mode 3 and
  // another in mode 4.
  return Act("SysSetUserDefineKey", {inputMode, key, record[0]},
             [&](DeviceState& s) { return AssignEntry(s.userKeys, std::pair{inputMode, key}, record[0]); });
}

DWORD SysSetUserDefineKeyState(DWORD on) {
  // The journal gets the number as passed, the state only its truth: 5 is journalled as 5 and kept
  // as true.
  return Act("SysSetUserDefineKeyState", {on}, [&](DeviceState& s) { return Assign(s.userDefineKeyState, on != 0); });
}

DWORD SysSetEmulateMouseState(DWORD on) {
  return Act("SysSetEmulateMouseState", {on}, [&](DeviceState& s) { return Assign(s.emulateMouse, on != 0); });
}

DWORD SysSetFnKeyOperation(DWORD operation) {
  return Act("SysSetFnKeyOperation", {operation}, [&](DeviceState& s) { return Assign(s.fnKeyOperation, operation); });
}

// An index without a default key returns 0 and also writes 0 to keyCode, so the output is set
// either way.
DWORD SysGetDefaultKey(DWORD index, BYTE* keyCode) {
  if (keyCode == nullptr) return 0;
  return Query([&](const DeviceState& s) -> DWORD {
    const auto it = s.defaultKeys.find(index);
    *keyCode = it == s.defaultKeys.end() ? 0 : it->second;
    return it == s.defaultKeys.end() ? 0 : 1;
  });
}

// Each output may be null and is then skipped. While the model is not known the outputs keep their
// old values and the result is 0.
DWORD SysGetModelName(DWORD* model, DWORD* second, DWORD* third, DWORD) {
  return Query([&](const DeviceState& s) -> DWORD {
    if (!s.modelKnown) return 0;
    if (model != nullptr) *model = s.model[0];
    if (second != nullptr) *second = s.model[1];
    if (third != nullptr) *third = s.model[2];
    return 1;
  });
}

DWORD SysGetDeviceIDCode(LPWSTR buffer) {
  if (buffer == nullptr) return 0;
  return Query([&](const DeviceState& s) -> DWORD {
    CopyBounded(buffer, kDeviceIdCapacity, s.deviceId);
    return 1;
  });
}

DWORD SysGetUserIDCode(DWORD* id) {
  if (id == nullptr) return 0;
  return Query([&](const DeviceState& s) -> DWORD {
    *id = s.userId;
    return 1;
  });
}

DWORD SysPlayBuzzer(DWORD kind, DWORD frequency, DWORD timeMs) {
  // Kind, frequency and time go to the journal alone. Nothing here counts the time down, so the
  // flag stays on until SysStopBuzzer or a reset of the state.
  return Act("SysPlayBuzzer", {kind, frequency, timeMs}, [](DeviceState& s) { return Assign(s.buzzerOn, true); });
}

DWORD SysStopBuzzer() {
  return Act("SysStopBuzzer", {}, [](DeviceState& s) { return Assign(s.buzzerOn, false); });
}

DWORD SysPlayVibrator(DWORD kind, DWORD count, DWORD timeMs, DWORD reserved) {
  return Act("SysPlayVibrator", {kind, count, timeMs, reserved}, [](DeviceState& s) { return Assign(s.vibratorOn, true); });
}

DWORD SysStopVibrator() {
  return Act("SysStopVibrator", {}, [](DeviceState& s) { return Assign(s.vibratorOn, false); });
}

DWORD SysSetLED(DWORD colour, DWORD mode, DWORD onTime, DWORD offTime) {
  // Of the four arguments the state keeps just the colour; mode and times can be found in the
  // journal.
  return Act("SysSetLED", {colour, mode, onTime, offTime}, [&](DeviceState& s) { return Assign(s.ledColour, colour); });
}

DWORD SysGetBLExpower(DWORD* value) {
  if (value == nullptr) return 0;
  return Query([&](const DeviceState& s) -> DWORD {
    *value = s.backlightExternalPower;
    return 1;
  });
}

DWORD SysSetBLExpower(DWORD value) {
  return Act("SysSetBLExpower", {value}, [&](DeviceState& s) { return Assign(s.backlightExternalPower, value); });
}

DWORD SysGetBLBattery(DWORD* value) {
  if (value == nullptr) return 0;
  return Query([&](const DeviceState& s) -> DWORD {
    *value = s.backlightBattery;
    return 1;
  });
}

DWORD SysSetBLBattery(DWORD value) {
  return Act("SysSetBLBattery", {value}, [&](DeviceState& s) { return Assign(s.backlightBattery, value); });
}

DWORD SysGetWLAN() {
  return Query([](const DeviceState& s) -> DWORD { return s.wlanOn ? 1 : 0; });
}

DWORD SysEnableWLAN() {
  return Act("SysEnableWLAN", {}, [](DeviceState& s) { return Assign(s.wlanOn, true); });
}

DWORD SysDisableWLAN() {
  return Act("SysDisableWLAN", {}, [](DeviceState& s) { return Assign(s.wlanOn, false); });
}

// Card detection concerns the card slots only, which keep no state: the call is only journalled.
DWORD SysEnableCardDetect(DWORD slot) {
  return Act("SysEnableCardDetect", {slot}, [](DeviceState&) { return false; });
}

DWORD SysDisableCardDetect(DWORD slot) {
  // Returning false says that the state is unchanged; the call is still recorded.
  return Act("SysDisableCardDetect", {slot}, [](DeviceState&) { return false; });
}

// Inverted like SysCheckIOBOX: 0 while power-off is active, 1 once it is disabled. SysGetAPO
// answers the same way.
DWORD SysGetPowerOff() {
  return Query([](const DeviceState& s) -> DWORD { return s.powerOffActive ? 0 : 1; });
}

DWORD SysGetAPO() {
  return Query([](const DeviceState& s) -> DWORD { return s.apoActive ? 0 : 1; });
}

DWORD SysDisablePowerOff() {
  return Act("SysDisablePowerOff", {}, [](DeviceState& s) { return Assign(s.powerOffActive, false); });
}

DWORD SysEnablePowerOff() {
  return Act("SysEnablePowerOff", {}, [](DeviceState& s) { return Assign(s.powerOffActive, true); });
}

DWORD SysDisableAPO() {
  return Act("SysDisableAPO", {}, [](DeviceState& s) { return Assign(s.apoActive, false); });
}

DWORD SysEnableAPO() {
  return Act("SysEnableAPO", {}, [](DeviceState& s) { return Assign(s.apoActive, true); });
}

DWORD SysSoftReset() {
  const DWORD done = Act("SysSoftReset", {}, [](DeviceState& s) {
    ++s.softResets;
    return true;
  });
  // The reset is counted and journalled before the restart begins, and a reset that could not be
  // recorded starts none.
  if (done) kiv::termsys::StartRestart();
  return done;
}

}  // extern "C"
