// Where the status bar's pictures lie.
#pragma once

#include <string>

namespace bezel {

// <folder>\BMP, else <folder>\..\BMP when the first is missing, else (with programFolderLast)
// the program folder itself when that is missing too.
std::u16string PictureFolder(const std::u16string& folder, bool programFolderLast);

}  // namespace bezel
