#include "platform/text/extract.h"

#include <string_view>

namespace win {

BOOL AfxExtractSubString(std::u16string& out, LPCWSTR text, int index, WCHAR separator) {
  out.clear();
  if (text == nullptr || index < 0) return FALSE;
  std::u16string_view rest(text);
  for (int i = 0; i < index; ++i) {
    const std::size_t next = rest.find(separator);
    if (next == std::u16string_view::npos) return FALSE;
    rest.remove_prefix(next + 1);
  }
  out = rest.substr(0, rest.find(separator));
  return TRUE;
}

}  // namespace win
