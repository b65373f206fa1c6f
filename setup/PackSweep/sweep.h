// PackSweep: the clean-up a service pack leaves in the Startup folder, run once after the reset
// that ends the pack's installation. One source, one build per pack (see sweep_builds.h).
#pragma once

#include <array>
#include <string_view>

namespace kiv::setup {

struct SweepBuild {
  std::u16string_view stagingFolder;  // the pack's cabinet install folder
  std::u16string_view backupFolder;
  // Installed-application keys under HKEY_LOCAL_MACHINE tried in order; empty entries end it.
  std::array<std::u16string_view, 2> appKeys;
};

// 1. deletes every file of the backup folder and creates it again (level by level);
// 2. removes the staging folder and its parents as far as they are empty;
// 3. deletes the pack's cabinet (CabFile of the first existing key) when it exists, lies in the
//    device tree and is not read-only;
// 4. moves its own program file into the backup folder as PackSweep.exe. Last, so that a
//    clean-up interrupted before the end runs again at the next start.
void Sweep(const SweepBuild& build);

}  // namespace kiv::setup
