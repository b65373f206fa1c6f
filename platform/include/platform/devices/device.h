// Stream-driver devices: handles whose object answers control codes (DeviceIoControl), as the
// terminal's reader and radio drivers do.
#pragma once

#include "platform/base/handles.h"
#include "platform/base/types.h"

namespace kiv::devices {

struct Device : kiv::handles::Object {
  // Returns FALSE with the last error set on failure; *returned receives the output size.
  virtual win::BOOL IoControl(win::DWORD code, const void* in, win::DWORD inSize, void* out, win::DWORD outSize,
                              win::DWORD* returned) = 0;
};

}  // namespace kiv::devices

namespace win {
struct OVERLAPPED;
// ERROR_INVALID_HANDLE for an unknown handle, ERROR_INVALID_FUNCTION for one that is no device.
BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                     OVERLAPPED* overlapped);
}  // namespace win
