// Readable names for the cases of table tests: UTF-8, with line breaks and other control
// characters shown as "|" so that a case's name stays on one line.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/text.h"

namespace kiv::app::testing {

inline std::string CaseText(std::u16string_view text) {
  std::string name = "'" + kiv::text::Utf16ToUtf8(text) + "'";
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20) c = '|';
  }
  return name;
}

}  // namespace kiv::app::testing
