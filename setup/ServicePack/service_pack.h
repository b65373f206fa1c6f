// A service pack's setup: checks that the pack fits the terminal and is newer than what is
// installed, backs up the files it replaces, moves its files into place, records its version
// and resets the terminal; uninstalling takes its files away again. One object per loaded
// library, called at the installer's four setup points.
//
// Every move is checked: a target is only ever moved (to the backup folder), never deleted; a
// backup copy whose target is gone is kept; a failed move shows the install-error message,
// puts the backup copies back, takes the pack's staged files away, records no version, asks for
// no reset and drops the installer's record of the cabinet, so that the next boot tries the pack
// again (once each boot, as its message promises). Install_Exit called
// again after an installation that was cut off while it ran (the installer does so at the next
// boot) finishes the moves the first call did not make.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "pack_builds.h"
#include "platform/base/types.h"

namespace kiv::setup {

class ServicePack {
 public:
  explicit ServicePack(const PackBuild& build) : build_(build) {}

  int InstallInit(win::HWND parent);
  int InstallExit(win::HWND parent);
  int UninstallInit(win::HWND parent);
  int UninstallExit(win::HWND parent);

 private:
  enum class Message { Platform, InstallError, Done, Uninstall, Version };

  bool CheckPlatform();
  void Show(win::HWND parent, Message message, bool japanese, win::UINT icon);
  bool RowIsJapanese() const;
  bool BackUp();
  void RestoreBackup();
  void TakeStagedFilesAway();
  void LeaveToTheNextBoot();
  void SoftReset(win::HWND parent);

  const PackBuild& build_;
  bool initialized_ = false;  // Install_Init ran in this load of the library
  bool allWell_ = false;
  bool backupFailed_ = false;  // Install_Init could not take the targets away
  std::size_t row_ = 0;
  std::set<std::u16string_view> movedIn_;  // files this run moved into place
};

}  // namespace kiv::setup
