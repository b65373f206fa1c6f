// The library's own Korean 3 of 5 encoder (a postal code of 16 modules per digit).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "widths.h"

namespace kiv::kivbc {

// The symbol's module line holds 1024 modules: 16 for the first digit, 18 for each further one.
inline constexpr std::size_t kKorean35MaxDigits = 57;

// digits holds only '0'..'9'; nothing for more digits than a symbol holds.
std::optional<WidthDigits> EncodeKorean35(std::string_view digits);

}  // namespace kiv::kivbc
