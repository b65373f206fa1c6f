// Programs' side of machine-wide drivers: each handle is a connection to the device process.
#pragma once

#include "devices/driver_registry.h"
#include "platform/base/types.h"

namespace kiv::devices {

// Opens the driver in the device process, starting that process when none runs.
win::HANDLE OpenRemote(const DriverEntry& entry, win::DWORD access, win::DWORD share);

// See device_manager.h.
bool StopRemote();

}  // namespace kiv::devices
