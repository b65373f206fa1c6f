#include "platform/devices/device.h"

#include "platform/base/lasterror.h"

namespace win {

BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                     OVERLAPPED*) {
  if (returned != nullptr) *returned = 0;
  auto object = kiv::handles::Find(device);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto* target = dynamic_cast<kiv::devices::Device*>(object.get());
  if (target == nullptr) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  DWORD ignored = 0;
  return target->IoControl(code, in, inSize, out, outSize, returned != nullptr ? returned : &ignored);
}

}  // namespace win
