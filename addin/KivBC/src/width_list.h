// Width lists: the data of the pass-through row, element widths written as numbers separated
// by commas or tabs ("2,1,1,2": a 2-module bar, a 1-module space, ...).
#pragma once

#include <optional>
#include <string_view>

#include "widths.h"

namespace kiv::kivbc {

inline constexpr unsigned kMaxListedWidth = 99;

// Digits make a number; a comma or tab ends it (an empty number is 0); other characters are
// skipped; the text's end ends the last number. The list ends at the first 0. Nothing when a
// width is over kMaxListedWidth.
std::optional<Widths> ParseWidthList(std::string_view text);

}  // namespace kiv::kivbc
