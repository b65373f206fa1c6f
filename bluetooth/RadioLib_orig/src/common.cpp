// Result mapping, address texts, profile names and the library's one instance.
#include "library.h"

#include "platform/base/handles.h"

namespace radio {

Library& Library::Get() {
  static Library* library = new Library;  // never destroyed: stack threads may call in during teardown
  return *library;
}

win::DWORD Library::EntryCheck() const {
  if (state.load() != kUp) return kLibraryState;
  if (usable.load() == 0) return kUnusable;
  if (Reinitialising()) return kLibraryState;
  return kOk;
}

void Library::ClearSelections() {
  kiv::MutexLock lock(selectionLock);
  selection = 0;
  for (auto& port : ports) port.fill(0);
  pan = obex = headset = RxSockAddr{};
}

void Library::ClearConnections() {
  status = 0;
  obexMarker = 0;
  headsetMarker = 0;
  headsetServer = 0;
  kiv::MutexLock lock(connectionLock);
  // A port left open by an earlier start would stay taken for good: it is closed, not forgotten.
  if (serialPort != 0) win::CloseHandle(serialPort);
  serialPort = 0;
}

win::DWORD MapStackResult(int result) {
  if (result >= 0) return static_cast<win::DWORD>(result);
  switch (result) {
    case -85:
    case -82: return 0x7FFC;
    case -84: return 0x7FFE;
    case -83: return 0x7FFD;
    case -81: return 13;
    default: break;
  }
  const auto x = static_cast<win::DWORD>(-static_cast<std::int64_t>(result));
  const win::DWORD group = x >> 16, low = x & 0xFFFF;
  switch (group) {
    case 0x30: return 0xD00000u | (0x8000u - low);
    case 0x40:
    case 0x90:
    case 0xB0:
    case 0xC0:
    case 0xD0:
    case 0xE0: return (group << 16) | low;
    default: return low;
  }
}

bool IsAddressText(const char16_t* text) {
  if (text == nullptr) return false;
  for (std::size_t i = 0; i < 17; ++i) {
    const char16_t c = text[i];
    if (c == u'\0') return false;
    const bool colon = i % 3 == 2;
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    if (colon ? c != u':' : !hex) return false;
  }
  return text[17] == u'\0';
}

std::u16string AddressText(const std::uint8_t* bytes) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string text;
  for (int i = 0; i < 6; ++i) {
    if (i > 0) text += u':';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0xF];
  }
  return text;
}

std::array<std::uint8_t, 6> AddressBytes(const char16_t* text) {
  auto digit = [](char16_t c) {
    return c <= u'9' ? c - u'0' : (c >= u'a' ? c - u'a' + 10 : c - u'A' + 10);
  };
  std::array<std::uint8_t, 6> bytes{};
  for (int i = 0; i < 6; ++i) bytes[i] = static_cast<std::uint8_t>(digit(text[3 * i]) * 16 + digit(text[3 * i + 1]));
  return bytes;
}

void ResetRecord(RadioDeviceInfo& info) { info = RadioDeviceInfo{}; }

const Profile* ProfileOf(const char16_t* name) {
  if (name == nullptr) return nullptr;
  const std::u16string_view text(name, std::char_traits<char16_t>::length(name));
  for (const auto& profile : kProfiles)
    if (profile.name == text) return &profile;
  return nullptr;
}

}  // namespace radio
