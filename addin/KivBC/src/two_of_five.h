// The library's own IATA and Industrial 2 of 5 encoders: every element a bar or a 1-module
// space, the data's digits in the order given, no check digit.
#pragma once

#include <string_view>

#include "widths.h"

namespace kiv::kivbc {

// digits holds only '0'..'9'.
WidthDigits EncodeIata25(std::string_view digits);
WidthDigits EncodeIndustrial25(std::string_view digits);

}  // namespace kiv::kivbc
