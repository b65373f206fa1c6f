// The terminal's cabinet installer, in place of the system's own: installs the files of one of
// our setup cabinets (see setup/manifest.h) and calls the cabinet's setup library at its four
// points, and uninstalls an installed application by name.
//
// Installing: the setup library is kept as "\Windows\AppMgr\<AppName>.dll" (for the uninstall)
// and called with Install_Init, where an answer of 1 cancels with nothing copied; each file is
// written to "<target>.kivtmp" and, once every file is written, renamed over its target, so a
// kill leaves the old file or the new one. A file that cannot be written (or whose folder
// cannot be made) or cannot take its place fails the installation: the files placed before it
// get their old contents back, no record is written and Install_Exit is not called. Then the
// record HKLM "SOFTWARE\Apps\<AppName>" (InstlDir, InstlDirCnt, Files, Instl, and CabFile last)
// is written, and only then Install_Exit is called, because a setup library may reset the
// terminal from there. A cabinet killed before its record installs again at the next boot.
// While Install_Exit runs, the record holds InstallExitPending=1: a reset the library asks for
// ends its installation (the reset settles the mark), while an installation cut off otherwise
// (power lost, the installer killed) has its Install_Exit called again at the next boot.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace kiv::setup {

enum class InstallOutcome { Installed, Cancelled, Failed };

// A cabinet as the boot sees it: the application it installs and the digest of its bytes.
struct CabinetIdentity {
  std::u16string appName;
  std::u16string digest;  // SHA-256, lower-case hex
};
// None with a reason in *error for a cabinet that cannot be read or is no setup cabinet.
std::optional<CabinetIdentity> IdentifyCabinet(std::u16string_view cabinetPath, std::string* error);

// The cabinet an installed application came from: its CabFile and CabDigest (empty in a record
// written before digests were kept). None when the application has no record.
struct RecordedCabinet {
  std::u16string path;
  std::u16string digest;
};
std::optional<RecordedCabinet> RecordedCabinetOf(std::u16string_view appName);

// parent: the window that owns the setup library's messages, or 0 for none. The record also
// keeps the cabinet's digest (CabDigest), so that a cabinet staged again under the same name
// with other contents is told apart.
InstallOutcome InstallCabinet(std::u16string_view cabinetPath, win::HWND parent, std::string* error);

// Uninstall_Init (1 cancels), the recorded files deleted, Uninstall_Exit, the record and the
// kept setup library removed. False when no application of that name is installed or the
// setup library cancelled.
bool UninstallApplication(std::u16string_view appName, win::HWND parent);

// At a reset: the installations whose Install_Exit ran when it came are ended (their setup
// library reset the terminal from there).
void SettleInstallationsEndedByReset();

// At a boot: Install_Exit again for each installation cut off while it ran, through the kept
// setup library.
void FinishInterruptedInstallations(win::HWND parent);

// The names of the applications recorded under HKLM "SOFTWARE\Apps" (plain names only).
std::vector<std::u16string> InstalledApplications();

// The registry key of an installed application; empty for a name that is no single key name.
std::u16string ApplicationKey(std::u16string_view appName);

}  // namespace kiv::setup
