// The machine's device process (the program `devicehost`): it loads the machine-wide stream
// drivers and serves the programs' handles to them (see device_manager.h).
#pragma once

#include <filesystem>

namespace kiv::devices {

// Serves until stopped or until the machine's run directory goes away; returns the exit code.
// readyFd (if not -1) gets one byte once the process listens and is closed; 1 when another
// device process already serves the machine.
int RunDeviceProcess(const std::filesystem::path& machineRoot, int readyFd);

}  // namespace kiv::devices
