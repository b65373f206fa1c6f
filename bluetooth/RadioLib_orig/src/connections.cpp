// The connection status word, kept from the stack's connection events, the object-push server
// routine and the headset routine.
#include "library.h"
#include "platform/base/handles.h"

namespace radio {
namespace {

constexpr win::DWORD kObexClientMarker = 32;
constexpr win::DWORD kObexServerMarker = 64;

void Set(win::DWORD bits) { Library::Get().status.fetch_or(bits); }
void Clear(win::DWORD bits) { Library::Get().status.fetch_and(~bits); }

// A device that connected to us, registered as the connection's record describes it.
void AutoRegister(const RxRemoteDevice& device) {
  RadioDeviceInfo info{};
  CopyText(info.address, AddressText(device.address));
  std::size_t n = 0;
  while (n < std::size(info.name) - 1 && n < std::size(device.name) && device.name[n] != u'\0') ++n;
  CopyText(info.name, std::u16string_view(device.name, n));
  info.majorClass = device.classOfDevice[1] & 0x1F;
  info.minorClass = device.classOfDevice[0] >> 2;
  info.serviceClass = (device.classOfDevice[1] >> 5) | (static_cast<win::DWORD>(device.classOfDevice[2]) << 3);
  RegisterDevice(info);
}

}  // namespace

void OnConnectionEvent(const RxStackEvent& event) {
  Library& lib = Library::Get();
  const bool made = event.type == 13;
  switch (event.kind) {
    case 7: made ? Set(kKind7) : Clear(kKind7); break;
    case 11: made ? Set(kPan) : Clear(kPan); break;
    case 12:
      if (made) {
        Set(kPushRunning);
        lib.obexMarker = kObexClientMarker;
      } else {
        win::DWORD expected = kObexClientMarker;
        if (lib.obexMarker.compare_exchange_strong(expected, 0)) Clear(kPushRunning);
      }
      break;
    case 13:
      if (made) {
        Set(kKind13);
        if (lib.autoRegister == 1) AutoRegister(event.device);
      } else {
        Clear(kKind13);
      }
      break;
    case 18:
      if (!made) {
        win::DWORD expected = kObexServerMarker;
        if (lib.obexMarker.compare_exchange_strong(expected, 0)) Clear(kPushServerInUse);
      }
      break;
    case 22:
      if (!made) Clear(kKind23);
      break;
    case 23: made ? Set(kKind23) : Clear(kKind23); break;
    case 24: made ? Set(kKind24) : Clear(kKind24); break;
    default: break;
  }
}

int ObexServerRoutine(int, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t starting) {
  if (starting == 1) {
    Set(kPushServerInUse);
    Library::Get().obexMarker = kObexServerMarker;
  }
  return 1;
}

int HeadsetRoutine(int, std::uint32_t event, void*) {
  Library& lib = Library::Get();
  if (event == 2) {
    // Connected: by our own connect while its thread runs, else by the headset.
    const bool ours = lib.headsetConnecting.load();
    Set(ours ? kHeadsetHere : kHeadsetRemote);
    lib.headsetMarker = ours ? kHeadsetHere : kHeadsetRemote;
  } else if (event == 3) {
    Clear(lib.headsetMarker.exchange(0));
  }
  return 0;
}

}  // namespace radio
