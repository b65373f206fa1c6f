/*
 * Removes trailing white space in place by writing terminators from the end backwards.
 */
#include "common/trim.h"

#include <cstring>
#include <string>

#include "platform/text/text.h"

namespace kiv::cmn {

char* trim_rightA(char* text) {
  if (text == nullptr) return nullptr;
  std::size_t length = std::strlen(text);
  while (length > 0) {
    const auto byte = static_cast<unsigned char>(text[length - 1]);
    // A byte from 0x80 up may be part of a double-byte character, so its value is no character
    // code to test and trimming stops there.
    if (byte >= 0x80 || !kiv::text::IsSpace(byte)) break;
    text[--length] = 0;
  }
  return text;
}

char16_t* trim_right(char16_t* text) {
  if (text == nullptr) return nullptr;
  std::size_t length = std::char_traits<char16_t>::length(text);
  while (length > 0 && kiv::text::IsSpace(text[length - 1])) text[--length] = 0;
  return text;
}

}  // namespace kiv::cmn
