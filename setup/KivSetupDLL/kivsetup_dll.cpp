// KivSetupDLL: the setup library of the application cabinet. Installing clears the application
// folder of the previous installation; uninstalling clears the application's working folders
// and, when a person uninstalls (a parent window), also the flash backup, the staged setup
// files and the setup cabinets.
#include <string>

#include "platform/files/files.h"
#include "setup/close_window.h"
#include "setup/delete_tree.h"
#include "setup/file_change.h"
#include "setup/setup_points.h"
#include "setup/shell_folders.h"
#include "setup/storage.h"

namespace {

using kiv::setup::DeleteTree;
using kiv::setup::Folders;

const std::u16string kAppFolder = u"\\Program Files\\NELVO\\Vorda";

void RemoveFolder(const std::u16string& folder) {
  kiv::setup::FileChange();
  win::RemoveDirectory(folder.c_str());
}

void EmptyTreeAndRemove(const std::u16string& folder) {
  DeleteTree(folder, u"*", Folders::Remove);
  RemoveFolder(folder);
}

}  // namespace

extern "C" {

int Install_Init(win::HWND, win::BOOL, win::BOOL, win::LPCWSTR) {
  DeleteTree(kiv::setup::DesktopFolder(), u"Quaylink.lnk", Folders::Keep);
  EmptyTreeAndRemove(kAppFolder);
  return kiv::setup::kSetupContinue;
}

int Install_Exit(win::HWND, win::LPCWSTR, win::WORD, win::WORD, win::WORD, win::WORD, win::WORD) {
  return kiv::setup::kSetupContinue;
}

int Uninstall_Init(win::HWND parent, win::LPCWSTR) {
  // The status bar holds the application's files open.
  kiv::setup::CloseWindowAndWait(u"NELVO_CLASS_BEZELBAR", 3000);
  DeleteTree(kAppFolder, u"*", Folders::Keep);
  for (const auto sub : {u"\\INI", u"\\MT", u"\\PRT"}) DeleteTree(kAppFolder + sub, u"*", Folders::Remove);
  RemoveFolder(kAppFolder + u"\\PRT");
  EmptyTreeAndRemove(kAppFolder + u"\\HTOUT");
  EmptyTreeAndRemove(kAppFolder + u"\\WORK");
  // Started by a program (no window), the uninstall leaves what the next installation brings.
  if (parent == 0) return kiv::setup::kSetupContinue;

  const std::u16string storage = kiv::setup::StorageRoot();
  EmptyTreeAndRemove(storage + u"\\KIVML");
  EmptyTreeAndRemove(u"\\Temp\\KivSetup");
  DeleteTree(u"\\Temp", u"KivSetup.log", Folders::Keep);
  DeleteTree(u"\\Temp", u"Stacklog_KivHInst.log", Folders::Keep);
  for (const auto sub : {u"\\ce", u"\\ce\\arm"}) {
    DeleteTree(storage + sub, u"Vorq_*.CAB", Folders::Keep);
    DeleteTree(storage + sub, u"KivSetup.exe", Folders::Keep);
  }
  return kiv::setup::kSetupContinue;
}

int Uninstall_Exit(win::HWND parent) {
  if (parent != 0) EmptyTreeAndRemove(kAppFolder);
  return kiv::setup::kSetupContinue;
}

}  // extern "C"
