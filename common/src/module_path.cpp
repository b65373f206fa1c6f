#include <algorithm>
#include <string_view>

#include "common/paths.h"
#include "platform/process/module.h"
#include "platform/files/pathstr.h"

namespace kiv::cmn {

std::uint32_t GetModulePath(char16_t* out) {
  char16_t full[win::MAX_PATH] = {};
  const win::DWORD length = win::GetModuleFileName(0, full, static_cast<win::DWORD>(win::MAX_PATH));
  if (length == 0 || length >= win::MAX_PATH) {
    out[0] = u'\0';
    return 0;
  }
#if KIV_TERMINAL_BUILD
  std::u16string_view path(full, length);
  const auto last = path.rfind(u'\\');
  full[last == std::u16string_view::npos ? 0 : last] = u'\0';
#else
  win::PathRemoveFileSpec(full);
#endif
  std::copy_n(full, std::u16string_view(full).size() + 1, out);
  return length;
}

}  // namespace kiv::cmn
