// Handles that move bytes but are no disk files: the devices of the device manager (stream
// drivers, serial ports). CreateFile hands device names to the device manager; ReadFile,
// WriteFile and FlushFileBuffers reach the handle's stream.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/handles.h"
#include "platform/base/types.h"

namespace kiv::files {

struct Stream : handles::Object {
  // FALSE with the last error set on failure; *done receives the bytes moved (a device may move
  // fewer than asked, as a serial port does when its time-out ends the transfer).
  virtual win::BOOL Read(void* buffer, win::DWORD size, win::DWORD* done) = 0;
  virtual win::BOOL Write(const void* buffer, win::DWORD size, win::DWORD* done) = 0;
  virtual win::BOOL Flush() { return win::TRUE; }
};

// The device a CreateFile name stands for, upper-cased, or nothing for a file name:
//   "LSC1:", "com6:"      a device of the terminal's form: three letters, an index digit, ':'
//   "\\.\COM5", "COM5"    a PC's device namespace and its serial port names COM1 to COM9
// gives "LSC1", "COM6", "COM5".
std::optional<std::u16string> DeviceNameOf(std::u16string_view path);

// Opens a device by the name DeviceNameOf gave; returns the handle or INVALID_HANDLE_VALUE with
// the last error set. Installed once by the device manager, which lives in a later layer.
using DeviceOpener = win::HANDLE (*)(std::u16string_view device, win::DWORD access, win::DWORD share);
void SetDeviceOpener(DeviceOpener opener);

}  // namespace kiv::files
