// The 2 of 5 digit patterns that IATA, industrial and interleaved 2 of 5 share: five elements,
// two of them wide (weights 1, 2, 4, 7 and parity), looked up by their narrow/wide flags or by
// the width relation of each bar to the one before it, read forwards or backwards; and the
// grade of five widths against a threshold.
#pragma once

#include <cstdint>

#include "types.h"

namespace kiv::lzr::linear {

inline constexpr std::uint8_t kNoDigit = 255;

// The digit of five flags (bit 4 the first element, a set bit wide); kNoDigit for none.
std::uint8_t TwoOfFiveByFlags(std::uint8_t flags, bool backward);

// The digit of five bars (every second element from e, as scanned) by the width relation of
// each to the one before; kNoDigit for none.
std::uint8_t TwoOfFiveByRelations(const Element* e, bool backward);

// The grade of five widths against t (narrow when not above it): 'Z' unless two are wide and
// three narrow and neither group's average equals t.
char GradeTwoOfFive(const Element* widths, std::size_t stride, std::uint32_t t);

}  // namespace kiv::lzr::linear
