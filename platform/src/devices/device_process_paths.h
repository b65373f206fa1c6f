// Where the machine's device process listens and locks, in the run directory.
#pragma once

#include <filesystem>

namespace kiv::devices {

struct DeviceProcessPaths {
  std::filesystem::path socket;     // where it listens
  std::filesystem::path hostLock;   // held by the running device process for its life
  std::filesystem::path startLock;  // held by a program while it starts one
  std::filesystem::path log;        // its standard error
};

DeviceProcessPaths DeviceProcessPathsOfMachine();

// Host time a started frame or a starting device process may take before it is given up.
inline constexpr int kDeviceIoGuardMs = 10000;

}  // namespace kiv::devices
