// The device manager: CreateFile of a device name ("LSC1:", "RWD1:", "COM6:") opens the
// stream driver registered for it (stream_driver.h), else the serial port the machine's device
// map names (serial_ports.h), else fails with ERROR_FILE_NOT_FOUND. Read, write, DeviceIoControl
// and CloseHandle of the handle reach the driver's entry points.
//
// Machine-wide drivers run in the device process: the program `devicehost` beside the platform
// library, one per machine, started by the first open and serving every process of the machine
// through a socket in the run directory (same user only). It keeps its drivers loaded until it
// is stopped or the machine's run directory goes away.
#pragma once

#include "platform/base/types.h"

namespace kiv::devices {

// Sends PowerDown (up false) or PowerUp to every driver loaded in this process.
void NotifyPower(bool up);

// Tests: de-initialises and unloads every driver of this process that no handle holds; one
// that a handle still holds goes when its last handle closes.
void UnloadDrivers();

// Tests and tools: asks the machine's device process to de-initialise its drivers and end, and
// waits until it has ended. True when none runs afterwards.
bool StopDeviceProcess();

}  // namespace kiv::devices
