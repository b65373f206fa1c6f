#include "setup/move_into_place.h"

#include "platform/base/lasterror.h"
#include "platform/files/files.h"
#include "setup/file_change.h"

namespace kiv::setup {
namespace {

bool Exists(const std::u16string& path) { return win::GetFileAttributes(path.c_str()) != win::INVALID_FILE_ATTRIBUTES; }

win::BOOL Move(const std::u16string& from, const std::u16string& to) {
  FileChange();
  return win::MoveFile(from.c_str(), to.c_str());
}

win::BOOL Delete(const std::u16string& path) {
  FileChange();
  return win::DeleteFile(path.c_str());
}

}  // namespace

win::BOOL MoveIntoPlace(const std::u16string& installed, const std::u16string& target, const std::u16string& parked) {
  if (Exists(parked)) {
    if (!Exists(target)) {
      if (!Move(parked, target)) return win::FALSE;
    } else if (!Delete(parked)) {
      return win::FALSE;
    }
  }
  const bool hadTarget = Exists(target);
  if (hadTarget && !Move(target, parked)) return win::FALSE;
  if (!Move(installed, target)) {
    const win::DWORD error = win::GetLastError();
    if (hadTarget) Move(parked, target);
    win::SetLastError(error);
    return win::FALSE;
  }
  // The new file is in place; a parked copy that cannot be deleted now goes at the next run.
  if (hadTarget) Delete(parked);
  return win::TRUE;
}

win::BOOL RemoveFolderAndEmptyParents(const std::u16string& folder) {
  FileChange();
  if (!win::RemoveDirectory(folder.c_str())) return win::FALSE;
  std::u16string parent = folder;
  for (auto cut = parent.rfind(u'\\'); cut != std::u16string::npos && cut > 0; cut = parent.rfind(u'\\')) {
    parent.resize(cut);
    FileChange();
    if (!win::RemoveDirectory(parent.c_str())) break;
  }
  return win::TRUE;
}

win::BOOL CreateFolderLevels(const std::u16string& folder) {
  for (auto cut = folder.find(u'\\', 1);; cut = folder.find(u'\\', cut + 1)) {
    const std::u16string level = folder.substr(0, cut);
    if (win::GetFileAttributes(level.c_str()) == win::INVALID_FILE_ATTRIBUTES) {
      FileChange();
      win::CreateDirectory(level.c_str(), nullptr);
    }
    if (cut == std::u16string::npos) break;
  }
  const win::DWORD attributes = win::GetFileAttributes(folder.c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace kiv::setup
