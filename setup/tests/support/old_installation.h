// An installation of a few weeks on a terminal machine, for the tests of the programs that clear
// it: working folders, runtime settings in the flash backup with read-only files, a linked folder
// that leads out of the machine ("<root>/outside/kept.txt" must survive), and five of the six
// applications the setup program uninstalls, recorded as the cabinet installer records them.
#pragma once

#include <filesystem>

namespace kiv::setup::testing {

// unload: the build's uninstaller, staged as "\Windows\Unload.exe". The registry is the one of
// the machine this process uses, which must be root's.
void MakeOldInstallation(const std::filesystem::path& root, const std::filesystem::path& unload);

}  // namespace kiv::setup::testing
