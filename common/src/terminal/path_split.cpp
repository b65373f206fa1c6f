/*
 * Joins a folder and a name into a caller's buffer, and splits a path at its last separator and
 * last dot into whichever parts the caller asks for.
 */
#include <algorithm>

#include "common/paths.h"
#include "platform/base/lasterror.h"

namespace kiv::cmn {

char16_t* Kiv_PathJoin(char16_t* out, const char16_t* folder, const char16_t* name) {
  std::u16string joined(folder == nullptr ? u"" : folder);
  if (joined.empty() || joined.back() != u'\\') joined += u'\\';
  joined += name == nullptr ? u"" : name;
  // A joined path of MAX_PATH (260) characters is already too long because the terminator needs a
  // place too, so out must have room for MAX_PATH units. On failure out receives an empty text.
  if (joined.size() >= win::MAX_PATH) {
    win::SetLastError(win::ERROR_FILENAME_EXCED_RANGE);
    joined.clear();
  }
  std::copy_n(joined.c_str(), joined.size() + 1, out);
  return out;
}

void _tsplitpath(std::u16string_view path, std::u16string* drive, std::u16string* folder, std::u16string* name,
                 std::u16string* extension) {
  constexpr auto npos = std::u16string_view::npos;
  auto separator = path.rfind(u'\\');
  // A forward slash counts only in a path without any backslash.
  if (separator == npos) separator = path.rfind(u'/');
  auto dot = path.rfind(u'.');
  // In C:\a.b\file the last dot stands in the folder, so the file has no extension.
  if (dot != npos && separator != npos && dot < separator) dot = npos;

  if (drive != nullptr) drive->clear();
  if (folder != nullptr) *folder = separator == npos ? path : path.substr(0, separator + 1);
  if (name != nullptr) {
    if (separator == npos) {
      *name = path;
    } else {
      const std::size_t start = separator + 1;
      *name = path.substr(start, dot == npos ? npos : dot - start);
    }
  }
  if (extension != nullptr) *extension = dot == npos ? std::u16string_view() : path.substr(dot + 1);
}

}  // namespace kiv::cmn
