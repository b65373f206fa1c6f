// The headset audio gateway: the headset object, connections, sound path, gains and server.
#include <memory>

#include "library.h"
#include "platform/base/handles.h"
#include "platform/process/thread.h"

namespace radio {
namespace {

constexpr win::DWORD kConnectedEitherWay = kHeadsetHere | kHeadsetRemote;
constexpr win::DWORD kMaxGain = 15;

int HeadsetObject() {
  Library& lib = Library::Get();
  kiv::MutexLock lock(lib.connectionLock);
  return lib.headsetObject;
}

win::DWORD Connect(void* context) {
  std::unique_ptr<RxSockAddr> address(static_cast<RxSockAddr*>(context));
  rx_hs_connect(HeadsetObject(), address.get(), 1, 1);
  Library::Get().headsetConnecting = false;  // the thread's handle is gone with it
  return 0;
}

bool Connected() { return (Library::Get().status & kConnectedEitherWay) != 0; }

}  // namespace

win::DWORD CreateHeadsetObject() {
  Library& lib = Library::Get();
  const int object = rx_hs_new();
  if (object < 0) return kGeneralFailure;
  if (rx_hs_set_callback(object, 2, &HeadsetRoutine, nullptr) < 0 ||
      rx_hs_set_callback(object, 3, &HeadsetRoutine, nullptr) < 0) {
    rx_hs_delete(object);
    return kGeneralFailure;
  }
  {
    kiv::MutexLock lock(lib.connectionLock);
    lib.headsetObject = object;
  }
  lib.state |= kHeadsetObject;
  return kOk;
}

void DeleteHeadsetObject(win::DWORD& failure) {
  Library& lib = Library::Get();
  if ((lib.state & kHeadsetObject) == 0) return;
  if (rx_hs_delete(HeadsetObject()) < 0) failure = kGeneralFailure;
  kiv::MutexLock lock(lib.connectionLock);
  lib.headsetObject = -1;
  lib.state &= ~kHeadsetObject;
}

}  // namespace radio

using radio::Library;

extern "C" {

win::DWORD RadioLib_ConnectHeadset() {
  Library& lib = Library::Get();
  if (const win::DWORD check = lib.EntryCheck()) return check;
  if (lib.headsetConnecting || (lib.status & radio::kConnectedEitherWay) != 0 || lib.headsetMarker != 0)
    return radio::kSerialConnected;
  auto address = std::make_unique<RxSockAddr>();
  {
    kiv::MutexLock lock(lib.selectionLock);
    if ((lib.selection & 0x80) == 0) return radio::kNotSelected;
    *address = lib.headset;
  }
  lib.headsetConnecting = true;
  const win::HANDLE thread = win::CreateThread(nullptr, 0, &radio::Connect, address.get(), 0, nullptr);
  if (thread == 0) {
    lib.headsetConnecting = false;
    return radio::kGeneralFailure;
  }
  address.release();  // the thread owns it now
  win::CloseHandle(thread);
  return radio::kOk;
}

win::DWORD RadioLib_DisconnectHeadset() {
  Library& lib = Library::Get();
  if (const win::DWORD check = lib.EntryCheck()) return check;
  const win::DWORD marker = lib.headsetMarker;
  if (marker != radio::kHeadsetHere && marker != radio::kHeadsetRemote) return radio::kSerialNotConnected;
  const int result = rx_hs_disconnect(radio::HeadsetObject());
  lib.headsetMarker = 0;
  return result < 0 ? radio::MapStackResult(result) : radio::kOk;
}

win::DWORD RadioLib_GetSoundPath(win::DWORD* path) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (path == nullptr) return radio::kInvalidArgument;
  if (!radio::Connected()) return radio::kGeneralFailure;
  std::uint32_t state = 0;
  if (int r = rx_get_sound_state(0, &state); r < 0) return radio::MapStackResult(r);
  *path = state == 1 ? 1 : 0;
  return radio::kOk;
}

win::DWORD RadioLib_SetSoundPath(win::DWORD path) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (path > 1) return radio::kInvalidArgument;
  if (!radio::Connected()) return radio::kGeneralFailure;
  const int r = rx_sound_switch(0, path == 1 ? 1 : 0, 0x1108);
  return r < 0 ? radio::MapStackResult(r) : radio::kOk;
}

win::DWORD RadioLib_GetHeadsetGain(win::DWORD* speaker, win::DWORD* microphone) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (speaker == nullptr || microphone == nullptr) return radio::kInvalidArgument;
  if (!radio::Connected()) return radio::kGeneralFailure;
  const int r = rx_hs_get_gain(radio::HeadsetObject(), speaker, microphone);
  return r < 0 ? radio::MapStackResult(r) : radio::kOk;
}

win::DWORD RadioLib_SetHeadsetGain(win::DWORD speaker, win::DWORD microphone) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (speaker > radio::kMaxGain || microphone > radio::kMaxGain) return radio::kInvalidArgument;
  if (!radio::Connected()) return radio::kGeneralFailure;
  const int r = rx_hs_set_gain(radio::HeadsetObject(), speaker, microphone);
  return r < 0 ? radio::MapStackResult(r) : radio::kOk;
}

win::DWORD RadioLib_GetHeadsetServerStatus(win::DWORD* on) {
  Library& lib = Library::Get();
  if (const win::DWORD check = lib.EntryCheck()) return check;
  if (on == nullptr) return radio::kInvalidArgument;
  *on = lib.headsetServer;
  return radio::kOk;
}

win::DWORD RadioLib_SetHeadsetServerStatus(win::DWORD on) {
  Library& lib = Library::Get();
  if (const win::DWORD check = lib.EntryCheck()) return check;
  if (on > 1) return radio::kInvalidArgument;
  int r = 0;
  if (on == 1 && lib.headsetServer == 0) r = rx_hs_start_server(radio::HeadsetObject(), 1, u"Headset Audio Gateway", 5);
  if (on == 0 && lib.headsetServer == 1) r = rx_hs_stop_server(radio::HeadsetObject());
  if (r < 0) return radio::MapStackResult(r);
  lib.headsetServer = on;
  return radio::kOk;
}

}  // extern "C"
