#include "common/paths.h"

#include <algorithm>
#include <cstdarg>

#include "platform/codepage/format.h"
#include "platform/base/lasterror.h"
#include "platform/files/pathstr.h"

namespace kiv::cmn {
namespace {

constexpr std::size_t kPathCapacity = win::MAX_PATH;

std::size_t Length(const char16_t* text) { return std::u16string_view(text).size(); }

// The one joining rule of this build, into a MAX_PATH buffer (empty when it does not fit).
void Join(char16_t* out, const char16_t* folder, const char16_t* name) {
#if KIV_TERMINAL_BUILD
  Kiv_PathJoin(out, folder, name);
#else
  win::PathCombine(out, folder, name);
#endif
}

}  // namespace

int Kiv_PathRenameExtension(char16_t* path, const char16_t* extension) {
  std::u16string_view text(path);
  const std::size_t separator = text.find_last_of(u"\\/");
  const std::size_t nameStart = separator == std::u16string_view::npos ? 0 : separator + 1;
  const std::size_t dot = text.rfind(u'.');
  if (dot == std::u16string_view::npos || dot < nameStart) return 0;
  const std::u16string_view ext(extension == nullptr ? u"" : extension);
  if (dot + ext.size() >= kPathCapacity) {
    win::SetLastError(win::ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  std::copy(ext.begin(), ext.end(), path + dot);
  path[dot + ext.size()] = u'\0';
  return 1;
}

void Kiv_PathQuoteSpaces(char16_t* path) { win::PathQuoteSpaces(path); }

char16_t* AddPath(char16_t* path, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::u16string part = kiv::text::FormatV(format, args);
  va_end(args);
  if (part.size() >= kPathCapacity) {
    win::SetLastError(win::ERROR_FILENAME_EXCED_RANGE);
    path[0] = u'\0';
    return path;
  }
  char16_t joined[kPathCapacity] = {};
  Join(joined, path, part.c_str());
  std::copy_n(joined, Length(joined) + 1, path);
  return path;
}

const char16_t* Kiv_PathCombine(std::u16string& path, const char16_t* name) {
  char16_t joined[kPathCapacity] = {};
  if (path.size() < kPathCapacity) Join(joined, path.c_str(), name);
  path = joined;
  return path.c_str();
}

const char16_t* Kiv_PathFindFileName(const char16_t* path) {
#if KIV_TERMINAL_BUILD
  std::u16string_view text(path);
  const auto last = text.rfind(u'\\');
  return last == std::u16string_view::npos ? path : path + last + 1;
#else
  return win::PathFindFileName(path);
#endif
}

char16_t* Kiv_PathFindFileName(char16_t* path) {
  return path + (Kiv_PathFindFileName(static_cast<const char16_t*>(path)) - path);
}

}  // namespace kiv::cmn
