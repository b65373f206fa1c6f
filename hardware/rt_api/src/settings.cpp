// The local device's settings, kept by the stack under HKEY_CURRENT_USER Software\RXBT.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/registry/registry_key.h"
#include "platform/text/text.h"
#include "stack.h"

namespace kiv::rtapi {
namespace {

using Key = kiv::registry::OwnedKey;

constexpr char16_t kUi[] = u"Software\\RXBT\\RX_UIF_SETTINGS";
constexpr char16_t kHci[] = u"Software\\RXBT\\HCI";
constexpr char16_t kHci12[] = u"Software\\RXBT\\HCI_SUPPORT_1_2";

// Takes and releases the stack's mutex itself, so it must not be called with that lock held. The
// answer is a snapshot: the registry work that follows runs without the lock.
bool Up() {
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  return s.started;
}

// Common path of the word getters. A value that was never stored yields the fallback, which is not
// written back, so reading leaves the registry unchanged. The output stays untouched when the
// stack is not started.
int ReadWord(const char16_t* key, const char16_t* name, std::uint32_t fallback, std::uint32_t* out) {
  if (out == nullptr) return kRxErrBadArgument;
  if (!Up()) return kRxErrNotReady;
  *out = Key::Open(win::HKEY_CURRENT_USER, key, win::KEY_READ).Dword(name).value_or(fallback);
  return 0;
}

// Creates the key if needed. A failed registry write is reported with the same code as a stack
// that is not started, so callers cannot tell the two apart.
int WriteWord(const char16_t* key, const char16_t* name, std::uint32_t value) {
  if (!Up()) return kRxErrNotReady;
  return Key::Create(win::HKEY_CURRENT_USER, key).SetDword(name, value) == win::ERROR_SUCCESS ? 0 : kRxErrNotReady;
}

}  // namespace
}  // namespace kiv::rtapi

using namespace kiv::rtapi;

extern "C" {

// The address comes from the world and not from the registry, so there is no matching setter here.
int RTSettings_GetDeviceAddress(std::uint8_t address[6]) {
  Record("RTSettings_GetDeviceAddress()");
  if (address == nullptr) return kRxErrBadArgument;
  if (!Up()) return kRxErrNotReady;
  const World world = LoadWorld();
  std::memcpy(address, world.localAddress.data(), 6);
  return 0;
}

// A name stored by RTSettings_SetDeviceName wins; without one the world's local name is used. A
// name too long for the buffer is cut and still counts as success.
int RTSettings_GetDeviceName(char* name, std::uint32_t size) {
  Record("RTSettings_GetDeviceName()");
  if (name == nullptr || size == 0) return kRxErrBadArgument;
  if (!Up()) return kRxErrNotReady;
  const auto stored = Key::Open(win::HKEY_CURRENT_USER, kUi, win::KEY_READ).Text(u"LOCAL_NAME");
  // The stack's narrow texts are in the machine's ANSI code page.
  const std::string text = kiv::codepage::Utf16ToAnsi(stored ? *stored : kiv::text::Utf8ToUtf16(LoadWorld().localName));
  // One byte is kept for the terminator: with size 8 and a name of 11 bytes, 7 are copied and the
  // zero goes to index 7. Size 0 was turned away above, as size - 1 would otherwise wrap to a huge
  // number.
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(name, text.data(), n);
  name[n] = '\0';
  return 0;
}

// The text is widened once, and that form goes both to the journal and to the registry, where
// RTSettings_GetDeviceName converts it back. The call is journalled even when the stack is not
// started.
int RTSettings_SetDeviceName(const char* name) {
  if (name == nullptr) return kRxErrBadArgument;
  const std::u16string wide = kiv::codepage::AnsiToUtf16(name);
  Record("RTSettings_SetDeviceName(" + Utf8(wide) + ")");
  if (!Up()) return kRxErrNotReady;
  return Key::Create(win::HKEY_CURRENT_USER, kUi).SetText(u"LOCAL_NAME", wide) ==
                 win::ERROR_SUCCESS
             ? 0
             : kRxErrNotReady;
}

// Reports 3 until a value has been set.
int RTSettings_GetDiscoverability(std::uint32_t* word) {
  Record("RTSettings_GetDiscoverability()");
  return ReadWord(kUi, u"DISCOVERABILITY", 3, word);
}

int RTSettings_SetDiscoverability(std::uint32_t word) {
  Record("RTSettings_SetDiscoverability(" + Hex(word) + ")");
  return WriteWord(kUi, u"DISCOVERABILITY", word);
}

// All three pointers are checked before the first read, so a null one leaves the other outputs
// alone. The major class falls back to 1, the other two to 0.
int RTSettings_GetDeviceType(std::uint32_t* service, std::uint32_t* major, std::uint32_t* minor) {
  Record("RTSettings_GetDeviceType()");
  if (service == nullptr || major == nullptr || minor == nullptr) return kRxErrBadArgument;
  if (int r = ReadWord(kUi, u"DEVICE_SERVICE_CLASS", 0, service)) return r;
  if (int r = ReadWord(kUi, u"DEVICE_MAJOR_CLASS", 1, major)) return r;
  return ReadWord(kUi, u"DEVICE_MINOR_CLASS", 0, minor);
}

// Three separate writes that stop at the first failure; values written before it stay in place.
int RTSettings_SetDeviceType(std::uint32_t service, std::uint32_t major, std::uint32_t minor) {
  Record("RTSettings_SetDeviceType(" + Hex(service) + ", " + Hex(major) + ", " + Hex(minor) + ")");
  if (int r = WriteWord(kUi, u"DEVICE_SERVICE_CLASS", service)) return r;
  if (int r = WriteWord(kUi, u"DEVICE_MAJOR_CLASS", major)) return r;
  return WriteWord(kUi, u"DEVICE_MINOR_CLASS", minor);
}

int RTSettings_GetRadioWakeup(std::uint32_t* on) {
  Record("RTSettings_GetRadioWakeup()");
  return ReadWord(kUi, u"RADIO_WAKEUP", 0, on);
}

int RTSettings_SetRadioWakeup(std::uint32_t on) {
  Record("RTSettings_SetRadioWakeup(" + std::to_string(on) + ")");
  return WriteWord(kUi, u"RADIO_WAKEUP", on);
}

// The unnamed arguments select nothing: one stored action answers for them all, and it is the
// value rx_secur_set_action_at_connect writes.
int rx_secur_get_action_at_connect(int, int, std::uint32_t* action, int) {
  Record("rx_secur_get_action_at_connect()");
  return ReadWord(kUi, u"SECURITY_ACTION", 0, action);
}

int rx_secur_set_action_at_connect(int, int, std::uint32_t action, int) {
  Record("rx_secur_set_action_at_connect(" + Hex(action) + ")");
  return WriteWord(kUi, u"SECURITY_ACTION", action);
}

// The scan types live under the HCI key, apart from the user-interface settings, so the setter
// must use the same key and name for a value to be read back.
int rx_read_inquiry_scan_type(std::uint32_t* type) {
  Record("rx_read_inquiry_scan_type()");
  return ReadWord(kHci, u"INQUIRY_SCAN_TYPE", 0, type);
}

int rx_write_inquiry_scan_type(std::uint32_t type) {
  Record("rx_write_inquiry_scan_type(" + std::to_string(type) + ")");
  return WriteWord(kHci, u"INQUIRY_SCAN_TYPE", type);
}

int rx_read_page_scan_type(std::uint32_t* type) {
  Record("rx_read_page_scan_type()");
  return ReadWord(kHci, u"PAGE_SCAN_TYPE", 0, type);
}

int rx_write_page_scan_type(std::uint32_t type) {
  Record("rx_write_page_scan_type(" + std::to_string(type) + ")");
  return WriteWord(kHci, u"PAGE_SCAN_TYPE", type);
}

// Uses the separate key for 1.2 features, which also holds the channel map written below.
int rx_read_afh_channel_assessment_mode(std::uint32_t* mode) {
  Record("rx_read_afh_channel_assessment_mode()");
  return ReadWord(kHci12, u"HCI_AFH_CHANNEL_ASSESSMENT_MODE", 0, mode);
}

int rx_write_afh_channel_assessment_mode(std::uint32_t mode) {
  Record("rx_write_afh_channel_assessment_mode(" + std::to_string(mode) + ")");
  return WriteWord(kHci12, u"HCI_AFH_CHANNEL_ASSESSMENT_MODE", mode);
}

// Stores a map of exactly ten bytes. It is journalled in the caller's byte order but stored
// reversed, so the two texts differ when compared.
int rx_set_afh_host_channel_classification(const std::uint8_t map[10]) {
  if (map == nullptr) return kRxErrBadArgument;
  std::string bytes;
  for (int i = 0; i < 10; ++i) {
    char pair[4];
    // Two hex digits and the terminator need three of the four chars. Bytes 0x0F and 0xFF are
    // joined as "0F FF", with no space before the first.
    std::snprintf(pair, sizeof pair, "%02X", map[i]);
    bytes += std::string(i > 0 ? " " : "") + pair;
  }
  Record("rx_set_afh_host_channel_classification(" + bytes + ")");
  if (!Up()) return kRxErrNotReady;
  // The stack keeps the map with channels 72-78 first, as its settings are read back.
  std::uint8_t stored[10];
  // Reverses the bytes: map[9] goes to stored[0] and map[0] to stored[9]. The bits inside each
  // byte keep their order.
  for (int i = 0; i < 10; ++i) stored[i] = map[9 - i];
  return Key::Create(win::HKEY_CURRENT_USER, kHci12).SetBinary(u"HCI_AFH_HOST_CHANNEL_CLASSIFICATION", stored) ==
                 win::ERROR_SUCCESS
             ? 0
             : kRxErrNotReady;
}

}  // extern "C"
