// Element widths of a symbol, in modules: bars and spaces alternating, beginning with a bar.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kiv::kivbc {

using Widths = std::vector<std::uint8_t>;

// What the encoders write: one digit '1'..'9' per element, in the same order.
using WidthDigits = std::string;

}  // namespace kiv::kivbc
