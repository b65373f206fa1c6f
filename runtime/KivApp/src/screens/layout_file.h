// Where a layout file of the boxes lies: ..\INI beside the program folder when that folder
// exists, else the program folder.
#pragma once

#include <string>

#include "kivapp/terminal_folders.h"
#include "platform/files/files.h"

namespace kiv::app {

inline std::u16string LayoutFilePath(std::u16string_view file) {
  const std::u16string folder = SiblingFolder(u"INI");
  const win::DWORD attributes = win::GetFileAttributes(folder.c_str());
  if (attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0)
    return folder + u"\\" + std::u16string(file);
  return ProgramFolder() + u"\\" + std::u16string(file);
}

}  // namespace kiv::app
