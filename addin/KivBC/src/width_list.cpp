/*
 * Reads separated numbers into element widths, stopping at the first zero.
 */
#include "width_list.h"

namespace kiv::kivbc {

std::optional<Widths> ParseWidthList(std::string_view text) {
  Widths widths;
  unsigned number = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // A comma supplied past the end closes the last number.
    const char c = i < text.size() ? text[i] : ',';
    if (c >= '0' && c <= '9') {
      number = number * 10 + static_cast<unsigned>(c - '0');
      // Testing at each digit keeps number within uint8_t.
      if (number > kMaxListedWidth) return std::nullopt;
    } else if (c == ',' || c == '\t') {
      if (number == 0) break;
      widths.push_back(static_cast<std::uint8_t>(number));
      number = 0;
    }
  }
  return widths;
}

}  // namespace kiv::kivbc
