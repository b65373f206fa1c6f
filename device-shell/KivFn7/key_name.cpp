#include "key_name.h"

namespace kiv::fnkey {

std::uint32_t KeyOfProgramName(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
  // Our programs carry no extension; the installed names on a terminal do.
  if (name.size() >= 4) {
    const std::u16string_view tail = name.substr(name.size() - 4);
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
    if (tail[0] == u'.' && lower(tail[1]) == u'e' && lower(tail[2]) == u'x' && lower(tail[3]) == u'e')
      name.remove_suffix(4);
  }
  if (name.empty()) return 0;
  switch (name.back()) {
    case u'7': return 7;
    case u'8': return 8;
    case u'9': return 9;
    default: return 0;
  }
}

}  // namespace kiv::fnkey
