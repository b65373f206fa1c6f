#include "setup/device_path.h"

#include <algorithm>
#include <cstddef>

namespace kiv::setup {
namespace {

constexpr std::size_t kMaxPath = 260;

bool IsForbidden(char16_t c) {
  return c < 0x20 || c == u':' || c == u'/' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
         c == u'|';
}

}  // namespace

bool IsSafeFileName(std::u16string_view name) {
  if (name.empty() || name.size() >= kMaxPath || name == u"." || name == u"..") return false;
  return std::none_of(name.begin(), name.end(), [](char16_t c) { return IsForbidden(c) || c == u'\\'; });
}

bool IsSafeDeviceFolder(std::u16string_view folder) {
  if (folder.empty() || folder[0] != u'\\' || folder.size() >= kMaxPath) return false;
  if (folder == u"\\") return true;
  std::size_t start = 1;
  while (start <= folder.size()) {
    const auto end = std::min(folder.find(u'\\', start), folder.size());
    if (!IsSafeFileName(folder.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

bool IsSafeDeviceFile(std::u16string_view path) {
  const auto cut = path.rfind(u'\\');
  if (cut == std::u16string_view::npos || path.size() >= kMaxPath) return false;
  return IsSafeDeviceFolder(cut == 0 ? path.substr(0, 1) : path.substr(0, cut)) && IsSafeFileName(path.substr(cut + 1));
}

}  // namespace kiv::setup
