// The serial profile over the stack's virtual serial ports, and the connection status.
#include <memory>
#include <mutex>

#include "library.h"
#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/devices/comm.h"
#include "platform/files/files.h"
#include "platform/process/thread.h"

namespace radio {
namespace {

// One open of a port by the opener thread. When the caller stops waiting, the thread owns what
// it opens and closes it itself, so no port is left open that nobody can use or close.
struct Opening {
  std::u16string port;
  std::mutex lock;
  bool done = false;
  bool abandoned = false;
  win::HANDLE handle = win::INVALID_HANDLE_VALUE;
};

win::DWORD Open(void* context) {
  std::shared_ptr<Opening> opening(*static_cast<std::shared_ptr<Opening>*>(context));
  delete static_cast<std::shared_ptr<Opening>*>(context);
  const win::HANDLE h = win::CreateFile(opening->port.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                                        win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, 0);
  std::lock_guard lock(opening->lock);
  opening->done = true;
  if (opening->abandoned) {
    if (h != win::INVALID_HANDLE_VALUE) win::CloseHandle(h);
  } else {
    opening->handle = h;
  }
  return 0;
}

bool Configure(win::HANDLE port, win::DWORD readTimeoutMs) {
  const win::COMMTIMEOUTS timeouts{win::MAXDWORD, 0, readTimeoutMs, 0, 0};
  win::DCB dcb;
  if (!win::SetCommTimeouts(port, &timeouts) || !win::GetCommState(port, &dcb)) return false;
  dcb.BaudRate = win::CBR_115200;
  dcb.ByteSize = 8;
  dcb.Parity = win::NOPARITY;
  dcb.StopBits = win::ONESTOPBIT;
  return win::SetCommState(port, &dcb) != win::FALSE;
}

win::HANDLE PortOf(Library& lib) {
  kiv::MutexLock lock(lib.connectionLock);
  return lib.serialPort;
}

}  // namespace
}  // namespace radio

using radio::Library;

extern "C" {

win::DWORD RadioLib_GetConnectionStatus(win::DWORD* status) {
  Library& lib = Library::Get();
  if (const win::DWORD check = lib.EntryCheck()) return check;
  if (status == nullptr) return radio::kInvalidArgument;
  *status = lib.status;
  return radio::kOk;
}

win::DWORD RadioLib_ConnectSerial(win::DWORD port, win::DWORD timeoutMs, win::DWORD readTimeoutMs) {
  Library& lib = Library::Get();
  if (const win::DWORD check = lib.EntryCheck()) return check;
  if (radio::PortOf(lib) != 0) return radio::kSerialConnected;
  const char16_t* device = nullptr;
  const char16_t* dropName = nullptr;
  if (port == 1) {
    kiv::MutexLock lock(lib.selectionLock);
    if ((lib.selection & 0x01) == 0) return radio::kNotSelected;
    device = u"COM6:";
    dropName = u"Bluetooth Serial Port";
  } else if (port == 2) {
    device = u"COM7:";
    dropName = u"Shared Serial Port";
  } else {
    return radio::kInvalidArgument;
  }

  auto opening = std::make_shared<radio::Opening>();
  opening->port = device;
  auto* handed = new std::shared_ptr<radio::Opening>(opening);
  const win::HANDLE thread = win::CreateThread(nullptr, 0, &radio::Open, handed, 0, nullptr);
  if (thread == 0) {
    delete handed;
    return radio::kGeneralFailure;
  }
  const win::DWORD waited = win::WaitForSingleObject(thread, timeoutMs);
  win::CloseHandle(thread);
  if (waited == win::WAIT_FAILED) {
    std::lock_guard lock(opening->lock);
    opening->abandoned = true;
    if (opening->handle != win::INVALID_HANDLE_VALUE) win::CloseHandle(opening->handle);
    return radio::kGeneralFailure;
  }
  win::HANDLE h = win::INVALID_HANDLE_VALUE;
  {
    std::lock_guard lock(opening->lock);
    if (!opening->done) opening->abandoned = true;
    h = opening->handle;
  }
  if (waited == win::WAIT_TIMEOUT && h == win::INVALID_HANDLE_VALUE) {
    return RT_DropBtConnection(dropName, 0) == 0 ? radio::kSerialTimedOut : radio::kGeneralFailure;
  }
  if (h == win::INVALID_HANDLE_VALUE) return radio::kSerialOpenFailed;
  if (!radio::Configure(h, readTimeoutMs)) {
    win::CloseHandle(h);
    return radio::kGeneralFailure;
  }
  kiv::MutexLock lock(lib.connectionLock);
  lib.serialPort = h;
  return radio::kOk;
}

win::DWORD RadioLib_SendSerialData(const std::uint8_t* data, win::DWORD length, win::DWORD* written) {
  Library& lib = Library::Get();
  if (const win::DWORD check = lib.EntryCheck()) return check;
  if ((data == nullptr && length > 0) || written == nullptr) return radio::kInvalidArgument;
  const win::HANDLE port = radio::PortOf(lib);
  if (port == 0) return radio::kSerialNotConnected;
  win::DWORD done = 0;
  if (!win::WriteFile(port, data, length, &done, nullptr)) return radio::kSerialTransferFailed;
  *written = done;
  return radio::kOk;
}

win::DWORD RadioLib_ReceiveSerialData(std::uint8_t* buffer, win::DWORD length, win::DWORD* read) {
  Library& lib = Library::Get();
  if (const win::DWORD check = lib.EntryCheck()) return check;
  if ((buffer == nullptr && length > 0) || read == nullptr) return radio::kInvalidArgument;
  const win::HANDLE port = radio::PortOf(lib);
  if (port == 0) return radio::kSerialNotConnected;
  win::DWORD done = 0;
  if (!win::ReadFile(port, buffer, length, &done, nullptr)) return radio::kSerialTransferFailed;
  *read = done;
  return radio::kOk;
}

win::DWORD RadioLib_DisconnectSerial() {
  Library& lib = Library::Get();
  if (const win::DWORD check = lib.EntryCheck()) return check;
  kiv::MutexLock lock(lib.connectionLock);
  if (lib.serialPort == 0) return radio::kSerialNotConnected;
  const win::BOOL closed = win::CloseHandle(lib.serialPort);
  lib.serialPort = 0;
  return closed ? radio::kOk : radio::kSerialCloseFailed;
}

}  // extern "C"
