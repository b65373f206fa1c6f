// kivrestart: the reset of the terminal machine named by KIV_ROOT. The terminal's system library
// starts it when a program resets the terminal; --boot-only boots a machine whose processes are
// already gone, as when it is switched on again after power was lost.
#include <string_view>

#include "boot.h"
#include "setup/cabinstall.h"
#include "platform/process/process.h"
#include "platform/windows/windows.h"

int main(int argc, char** argv) {
  const bool bootOnly = argc > 1 && std::string_view(argv[1]) == "--boot-only";
  if (!bootOnly) {
    kiv::process::EndMachinePrograms();
    kiv::setup::SettleInstallationsEndedByReset();
  }
  // The boot-time installation shows its messages, as the terminal's installer does.
  kiv::windows::WindowOptions options;
  options.className = u"KivCabInstall";
  const win::HWND window = kiv::windows::Create(options);
  // A cut-off installation ends first: its files were taken out of their places for its own,
  // and the image's copies must not come back in between.
  kiv::setup::FinishInterruptedInstallations(window);
  kiv::setup::RestoreRomFiles();
  kiv::setup::InstallPendingCabinets(window);
  kiv::setup::RunStartupPrograms();
  return 0;
}
