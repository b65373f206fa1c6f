#include "platform/devices/device.h"

#include "platform/base/lasterror.h"

namespace kiv::devices {

win::BOOL Device::Read(void*, win::DWORD, win::DWORD*) {
  win::SetLastError(win::ERROR_INVALID_FUNCTION);
  return win::FALSE;
}

win::BOOL Device::Write(const void*, win::DWORD, win::DWORD*) {
  win::SetLastError(win::ERROR_INVALID_FUNCTION);
  return win::FALSE;
}

win::BOOL IoControl(win::HANDLE device, win::DWORD code, const void* in, win::DWORD inSize, void* out,
                    win::DWORD outSize, win::DWORD* returned, std::span<const CallerRegion> regions) {
  if (returned != nullptr) *returned = 0;
  auto object = handles::Find(device);
  if (object == nullptr) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return win::FALSE;
  }
  auto* target = dynamic_cast<Device*>(object.get());
  if (target == nullptr) {
    win::SetLastError(win::ERROR_INVALID_FUNCTION);
    return win::FALSE;
  }
  if ((in == nullptr && inSize > 0) || (out == nullptr && outSize > 0)) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return win::FALSE;
  }
  for (const auto& region : regions) {
    if (region.address == nullptr && region.size > 0) {
      win::SetLastError(win::ERROR_INVALID_PARAMETER);
      return win::FALSE;
    }
  }
  win::DWORD ignored = 0;
  return target->IoControl(code, in, inSize, out, outSize, returned != nullptr ? returned : &ignored, regions);
}

}  // namespace kiv::devices

namespace win {

BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                     OVERLAPPED* overlapped) {
  if (overlapped != nullptr) {
    if (returned != nullptr) *returned = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return kiv::devices::IoControl(device, code, in, inSize, out, outSize, returned, {});
}

}  // namespace win
