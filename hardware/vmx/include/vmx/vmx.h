// vmx, the terminal's device-memory library, as the decoder imports it: GetVMem maps a window of
// the device's physical memory into the process.
//
// This build keeps each physical window in ordinary memory, one zero-filled block per
// {address, size} that lives as long as the library stays loaded, so every mapping of the same
// window sees the same bytes, as device memory would. Tests drive it through vmx/device.h.
#pragma once

#include "platform/base/types.h"

extern "C" {

struct VMemWindow {
  win::DWORD physicalAddress;
  win::DWORD size;
};

// Maps the window and writes its address to *mapped. flags: 1 = read and write (the only mode
// the callers use). 0 on success; non-zero (and *mapped untouched) on failure.
win::DWORD GetVMem(const VMemWindow* window, void** mapped, win::DWORD flags);

}
