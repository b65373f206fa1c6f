// The reset of a simulated terminal: every process of the machine ends, then the machine boots
// as the terminal does after a reset: files of the system image missing from "\Windows" come
// back from the machine's ROM image ($KIV_ROOT/rom/Windows), cabinets of "<storage>\ce\arm"
// that no installed application records are installed in name order, and the programs of the
// Startup folder run, one after the other in name order.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace kiv::setup {

inline constexpr char16_t kStartupFolderPath[] = u"\\Windows\\スタートアップ";

// Ends every process of this machine but the calling one, and waits for each to end.
void EndMachineProcesses();

// Copies back each file of the ROM image that "\Windows" lacks; files present stay as they are.
void RestoreRomFiles();

// Installs, in name order, every cabinet of "<storage>\ce\arm" whose path no
// HKLM "SOFTWARE\Apps\*" key records as its CabFile. parent owns the setup libraries' messages.
void InstallPendingCabinets(win::HWND parent);

// Runs each program of the Startup folder in name order and waits for it.
void RunStartupPrograms();

}  // namespace kiv::setup
