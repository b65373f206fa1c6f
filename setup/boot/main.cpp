// kivrestart: the reset of the terminal machine named by KIV_ROOT. The terminal's system library
// starts it when a program resets the terminal; tests may start it with --boot-only to boot a
// machine whose processes are already gone.
#include <string_view>

#include "boot.h"
#include "platform/windows/windows.h"

int main(int argc, char** argv) {
  const bool bootOnly = argc > 1 && std::string_view(argv[1]) == "--boot-only";
  if (!bootOnly) kiv::setup::EndMachineProcesses();
  kiv::setup::RestoreRomFiles();
  // The boot-time installation shows its messages, as the terminal's installer does.
  kiv::windows::WindowOptions options;
  options.className = u"KivCabInstall";
  kiv::setup::InstallPendingCabinets(kiv::windows::Create(options));
  kiv::setup::RunStartupPrograms();
  return 0;
}
