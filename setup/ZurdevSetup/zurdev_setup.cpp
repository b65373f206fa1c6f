// ZurdevSetup: the setup library of a cabinet whose files belong in "\Windows". After the
// installer has put them in the install folder, each one moves into "\Windows" with the file it
// replaces parked as "<name>.ZurApp" until the move succeeded (see MoveIntoPlace); a parked copy
// an interrupted run left behind goes back or away.
#include <string>

#include "platform/files/files.h"
#include "setup/delete_tree.h"
#include "setup/file_change.h"
#include "setup/move_into_place.h"
#include "setup/setup_points.h"

extern "C" {

int Install_Init(win::HWND, win::BOOL, win::BOOL, win::LPCWSTR) { return kiv::setup::kSetupContinue; }

int Install_Exit(win::HWND, win::LPCWSTR installFolder, win::WORD, win::WORD, win::WORD, win::WORD, win::WORD) {
  const std::u16string folder(installFolder);
  // Files only: folders in the install folder are not ours to move.
  for (const auto& name : kiv::setup::FilesIn(folder, u"*.*")) {
    const std::u16string target = u"\\Windows\\" + name;
    // A file that cannot move in stays in the install folder and the old one stays in place.
    kiv::setup::MoveIntoPlace(folder + u"\\" + name, target, target + u".ZurApp");
  }
  // A run cut off between its move and the deletion of the parked copy has moved its file out of
  // the install folder already: its parked copy is found only here.
  for (const auto& parked : kiv::setup::FilesIn(u"\\Windows", u"*.ZurApp")) {
    const std::u16string path = u"\\Windows\\" + parked;
    const std::u16string target = path.substr(0, path.size() - 7);
    kiv::setup::FileChange();
    if (win::GetFileAttributes(target.c_str()) != win::INVALID_FILE_ATTRIBUTES)
      win::DeleteFile(path.c_str());
    else
      win::MoveFile(path.c_str(), target.c_str());
  }
  kiv::setup::FileChange();
  win::RemoveDirectory(folder.c_str());
  return kiv::setup::kSetupContinue;
}

int Uninstall_Init(win::HWND, win::LPCWSTR) { return kiv::setup::kSetupContinue; }
int Uninstall_Exit(win::HWND) { return kiv::setup::kSetupContinue; }

}  // extern "C"
