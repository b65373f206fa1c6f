// The library's own Code 128 encoder. Variant 0 sets a run of four or more digits of odd length
// after its first digit, variant 1 after its last: the two ways the add-in's users print the
// same data.
#pragma once

#include <string_view>
#include <vector>

#include "widths.h"

namespace kiv::kivbc {

// Symbol values: a start (103 A, 104 B, 105 C), the data values, the check value and 106 (stop).
std::vector<int> MakeCode128Values(std::string_view text, int variant);
WidthDigits EncodeCode128(std::string_view text, int variant);

}  // namespace kiv::kivbc
