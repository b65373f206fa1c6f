// The state of the Bluetooth library (one instance per loaded library) and what its parts
// share. Words that the callers, the stack's event thread, the re-initialisation watcher and
// the connect threads all touch are atomic; the selections and the open handles are under one
// small lock each. The wrapper driver runs one call at a time, so callers never meet.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/locking.h"
#include "platform/base/types.h"
#include "radiolib/radiolib.h"
#include "rtapi/rt_api.h"

namespace radio {

// State word bits; the library is up only when all of them are set.
enum StateBit : win::DWORD {
  kWindow = 0x001,
  kEvent = 0x002,
  kStack = 0x004,
  kPowerOff = 0x010,
  kPinReplaced = 0x020,
  kObex = 0x200,
  kPushServer = 0x400,
  kHeadsetObject = 0x800,
};
inline constexpr win::DWORD kUp = 0xE37;

// Connection status word bits (GetConnectionStatus).
enum StatusBit : win::DWORD {
  kKind7 = 0x001,
  kKind13 = 0x002,
  kKind23 = 0x004,
  kKind24 = 0x008,
  kPan = 0x010,
  kPushRunning = 0x020,
  kPushServerInUse = 0x040,
  kHeadsetHere = 0x080,
  kHeadsetRemote = 0x100,
};

// The profiles a device is selected or made default for.
struct Profile {
  std::u16string_view name;
  std::uint16_t serviceClass;
  win::DWORD selectionBit;
  std::u16string_view portName;  // the stack's port of a serial profile, else empty
  win::DWORD portType;
  win::DWORD portFlags;
};
inline constexpr std::array<Profile, 6> kProfiles{{
    {u"COM6", 0x1101, 0x01, u"Bluetooth Serial Port", 6, 0x21},
    {u"BTP1", 0x1103, 0x04, u"BluetoothDUN", 1, 0x81},
    {u"BTP2", 0x1102, 0x08, u"BluetoothLAN", 2, 0x101},
    {u"PAN1", 0x1116, 0x10, u"", 0, 0},
    {u"OBEX", 0x1105, 0x20, u"", 0, 0},
    {u"HSAG", 0x1108, 0x80, u"", 0, 0},
}};
// The profile of a name (exactly one of the table's), or null; a null name is none.
const Profile* ProfileOf(const char16_t* name);

using VirtualPortRecord = std::array<std::uint8_t, kRxVirtualPortRecordSize>;

struct Library {
  std::atomic<win::DWORD> state{0};
  std::atomic<win::DWORD> usable{1};
  std::atomic<win::DWORD> watcherRunning{0};
  std::atomic<win::DWORD> inquiryDone{0};
  std::atomic<win::DWORD> reinitTimeoutMs{10000};
  std::atomic<win::DWORD> autoRegister{0};
  std::atomic<std::uint32_t>* sharedWord = nullptr;  // in the shared page while mapped
  void* pageView = nullptr;
  win::HANDLE pageMapping = 0;
  win::HANDLE reinitEvent = 0;
  std::array<char16_t, 17> savedPin{};

  // Held for a whole change of the device register (callers and the stack thread's
  // auto-register), so that changes do not interleave; the register is the stack's, not a field.
  kiv::Mutex storeLock;

  // Selections.
  kiv::Mutex selectionLock;
  win::DWORD selection KIV_GUARDED_BY(selectionLock) = 0;
  std::array<VirtualPortRecord, 3> ports KIV_GUARDED_BY(selectionLock){};  // COM6, BTP1, BTP2
  RxSockAddr pan KIV_GUARDED_BY(selectionLock){};
  RxSockAddr obex KIV_GUARDED_BY(selectionLock){};
  RxSockAddr headset KIV_GUARDED_BY(selectionLock){};

  // Connections.
  std::atomic<win::DWORD> status{0};
  std::atomic<win::DWORD> obexMarker{0};
  std::atomic<win::DWORD> headsetMarker{0};
  std::atomic<bool> headsetConnecting{false};  // a headset connect thread exists
  std::atomic<win::DWORD> headsetServer{0};
  kiv::Mutex connectionLock;
  win::HANDLE serialPort KIV_GUARDED_BY(connectionLock) = 0;  // 0: none
  int obexServer KIV_GUARDED_BY(connectionLock) = -1;
  int headsetObject KIV_GUARDED_BY(connectionLock) = -1;

  static Library& Get();

  // 256 unless up, 261 when unusable, 256 while the stack re-initialises; else 0.
  win::DWORD EntryCheck() const;
  bool Reinitialising() const { return sharedWord != nullptr && sharedWord->load() == 1; }
  void SetSharedWord(std::uint32_t value) const {
    if (sharedWord != nullptr) sharedWord->store(value);
  }
  void ClearSelections();
  void ClearConnections();
};

// A stack result as the library reports it.
win::DWORD MapStackResult(int result);

// Address text: exactly 17 characters, ':' at 2, 5, 8, 11 and 14, hexadecimal digits elsewhere.
bool IsAddressText(const char16_t* text);
// The address record text "%.2X:%.2X:..." of six bytes.
std::u16string AddressText(const std::uint8_t* bytes);
// The six bytes of a valid address text.
std::array<std::uint8_t, 6> AddressBytes(const char16_t* text);

// Bounded copy of text into a fixed field, always terminated.
template <std::size_t N>
void CopyText(char16_t (&field)[N], std::u16string_view text) {
  const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  text.copy(field, n);
  for (std::size_t i = n; i < N; ++i) field[i] = u'\0';
}
// The text of a field, up to its terminator or its end.
template <std::size_t N>
std::u16string_view FieldText(const char16_t (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != u'\0') ++n;
  return {field, n};
}

void ResetRecord(RadioDeviceInfo& info);

// Parts of the operations that other parts call without the entry check.
win::DWORD SetLocalInfoUnchecked(const RadioLocalInfo& info);
win::DWORD RegisterDevice(const RadioDeviceInfo& info);
win::DWORD RestoreSelections();
win::DWORD StartObjectExchange();
void EndObjectExchange(win::DWORD& failure);
win::DWORD CreateHeadsetObject();
void DeleteHeadsetObject(win::DWORD& failure);
void OnConnectionEvent(const RxStackEvent& event);
int ObexServerRoutine(int server, std::uint32_t event, std::uint32_t a, std::uint32_t b, std::uint32_t starting);
int HeadsetRoutine(int headset, std::uint32_t event, void* context);
// Reads the inbox folder as GetOBEXFolder does.
win::DWORD ReadObexFolder(char16_t* buffer, win::DWORD length);

}  // namespace radio
