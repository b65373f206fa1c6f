// The reset of a simulated terminal: every program of the machine ends (the platform's
// kiv::process::EndMachinePrograms: the programs it started for the machine), then the machine boots
// as the terminal does after a reset: files of the system image missing from "\Windows" come
// back from the machine's ROM image ($KIV_ROOT/rom/Windows), cabinets of "<storage>\ce\arm"
// that no installed application records are installed in name order, and the programs of the
// Startup folder run, one after the other in name order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace kiv::setup {

inline constexpr char16_t kStartupFolderPath[] = u"\\Windows\\スタートアップ";

// The files of a folder matching the pattern, in name order (letter case ignored).
std::vector<std::u16string> SortedFiles(const std::u16string& folder, std::u16string_view pattern);

// Copies back each file of the ROM image that "\Windows" lacks; files present stay as they are.
void RestoreRomFiles();

// The boot's log of cabinets it could not install, and the folder of "<storage>\ce\arm" they
// are set aside in.
inline constexpr char16_t kCabInstallLogPath[] = u"\\Temp\\CabInstall.log";
inline constexpr char16_t kNotInstalledFolder[] = u"NotInstalled";

// Installs each application of the cabinets of "<storage>\ce\arm" from its newest cabinet (the
// highest cabinet version of the name; of equal ones the last in name order), in name order,
// unless its HKLM "SOFTWARE\Apps\*" record already holds that cabinet (path and digest) or a
// cabinet of a higher version. A cabinet that cannot be read, fails or is cancelled is reported
// (a line of the log, a box) and moved into the NotInstalled folder. parent owns the setup
// libraries' messages and the reports.
void InstallPendingCabinets(win::HWND parent);

// Runs each program of the Startup folder in name order and waits for it.
void RunStartupPrograms();

}  // namespace kiv::setup
