/*
 * Removes leading white space within the text's own buffer, so the pointer returned is the one
 * passed in.
 */
#include <string>

#include "common/trim.h"
#include "platform/text/text.h"

namespace kiv::cmn {

char16_t* trim_left(char16_t* text) {
  if (text == nullptr || *text == 0) return text;
  std::size_t skip = 0;
  while (text[skip] != 0 && kiv::text::IsSpace(text[skip])) ++skip;
  if (skip > 0) {
    const std::size_t rest = std::char_traits<char16_t>::length(text + skip);
    // Source and target overlap, which move allows; the extra unit is the terminator.
    std::char_traits<char16_t>::move(text, text + skip, rest + 1);
  }
  return text;
}

}  // namespace kiv::cmn
