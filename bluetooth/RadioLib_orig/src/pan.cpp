// The personal area network profile.
#include <memory>

#include "library.h"
#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/process/thread.h"

namespace radio {
namespace {

win::DWORD Connect(void* context) {
  std::unique_ptr<RxSockAddr> address(static_cast<RxSockAddr*>(context));
  rx_pan_connect(address.get());
  return 0;
}

}  // namespace
}  // namespace radio

using radio::Library;

extern "C" {

win::DWORD RadioLib_GetPANStatus(win::DWORD* on) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (on == nullptr) return radio::kInvalidArgument;
  *on = rx_is_pan_enabled() == 1 ? 1 : 0;
  return radio::kOk;
}

win::DWORD RadioLib_SetPANStatus(win::DWORD on) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (on > 1) return radio::kInvalidArgument;
  const bool enabled = rx_is_pan_enabled() == 1;
  int result = 0;
  if (on == 1 && !enabled) result = rx_pan_enable();
  if (on == 0 && enabled) result = rx_pan_disable();
  return result < 0 ? radio::MapStackResult(result) : radio::kOk;
}

win::DWORD RadioLib_ConnectPAN(win::DWORD timeoutMs) {
  Library& lib = Library::Get();
  if (const win::DWORD check = lib.EntryCheck()) return check;
  if ((lib.status & radio::kPan) != 0) return radio::kPanConnected;
  auto address = std::make_unique<RxSockAddr>();
  {
    kiv::MutexLock lock(lib.selectionLock);
    if ((lib.selection & 0x10) == 0) return radio::kNotSelected;
    *address = lib.pan;
  }
  const win::HANDLE thread = win::CreateThread(nullptr, 0, &radio::Connect, address.get(), 0, nullptr);
  if (thread == 0) return radio::kGeneralFailure;
  address.release();  // the thread owns it now
  const win::DWORD waited = win::WaitForSingleObject(thread, timeoutMs);
  win::CloseHandle(thread);
  if (waited == win::WAIT_TIMEOUT) {
    rx_pan_disconnect();
    return radio::kPanTimedOut;
  }
  return waited == win::WAIT_OBJECT_0 && (lib.status & radio::kPan) != 0 ? radio::kOk : radio::kPanFailed;
}

win::DWORD RadioLib_DisconnectPAN() {
  Library& lib = Library::Get();
  if (const win::DWORD check = lib.EntryCheck()) return check;
  if ((lib.status & radio::kPan) == 0) return radio::kPanNotConnected;
  const int result = rx_pan_disconnect();
  return result < 0 ? radio::MapStackResult(result) : radio::kOk;
}

}  // extern "C"
