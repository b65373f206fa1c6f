/*
 * Finds the folder the pictures are loaded from, asking the file system anew on each call.
 */
#include "picture_folder.h"

#include "platform/files/files.h"

namespace bezel {
namespace {

bool IsFolder(const std::u16string& path) {
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  // The first test is needed because INVALID_FILE_ATTRIBUTES has all bits set and would pass as a
  // directory.
  return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::u16string PictureFolder(const std::u16string& folder, bool programFolderLast) {
  const std::u16string own = folder + u"\\BMP";
  if (IsFolder(own)) return own;
  const std::u16string above = folder + u"\\..\\BMP";
  // Without programFolderLast this path is returned even if it does not exist; loading from it
  // then fails.
  if (IsFolder(above) || !programFolderLast) return above;
  return folder;
}

}  // namespace bezel
