#include "sweep.h"

#include <vector>

#include "platform/base/lasterror.h"
#include "platform/files/files.h"
#include "platform/process/module.h"
#include "platform/registry/registry.h"
#include "setup/delete_tree.h"
#include "setup/device_path.h"
#include "setup/file_change.h"
#include "setup/move_into_place.h"
#include "setup/registry_text.h"

namespace kiv::setup {
namespace {

// The key's CabFile as the program reads it (a 128-byte buffer); empty when unreadable.
std::u16string CabFileOf(const SweepBuild& build) {
  for (const auto keyName : build.appKeys) {
    if (keyName.empty()) break;
    win::HKEY key = 0;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, std::u16string(keyName).c_str(), 0, win::KEY_READ, &key) !=
        win::ERROR_SUCCESS) {
      continue;
    }
    const auto path = ReadStringValue(key, u"CabFile", 128);
    win::RegCloseKey(key);
    return path.value_or(u"");
  }
  return {};
}

void EmptyFiles(const std::u16string& folder) {
  for (const auto& name : FilesIn(folder, u"*.*")) {
    FileChange();
    win::DeleteFile((folder + u"\\" + name).c_str());
  }
}

}  // namespace

void Sweep(const SweepBuild& build) {
  const std::u16string backup(build.backupFolder);
  EmptyFiles(backup);
  CreateFolderLevels(backup);
  RemoveFolderAndEmptyParents(std::u16string(build.stagingFolder));

  // The value comes from the registry: only a file of the device tree is deleted, never a host
  // path or one that climbs out.
  const std::u16string cabinet = CabFileOf(build);
  if (!cabinet.empty() && IsSafeDeviceFile(cabinet)) {
    const win::DWORD attributes = win::GetFileAttributes(cabinet.c_str());
    if (attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_READONLY) == 0) {
      FileChange();
      win::DeleteFile(cabinet.c_str());
    }
  }

  std::array<char16_t, win::MAX_PATH> self{};
  if (win::GetModuleFileName(0, self.data(), self.size()) != 0) {
    FileChange();
    win::MoveFile(self.data(), (backup + u"\\PackSweep.exe").c_str());
  }
}

}  // namespace kiv::setup
