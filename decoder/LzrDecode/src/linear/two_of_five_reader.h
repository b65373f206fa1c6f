// Industrial and interleaved 2 of 5 in either scan direction, one entry per set for both:
// industrial is tried first (code-mask bit 0x40) and hands over to interleaved (bit 0x80) when
// its characters do not fit. DecodeTwoOfFive is the main-set entry, DecodeTwoOfFiveSecond the
// graded second-set entry of learning. Industrial reads return 10, interleaved reads 11.
#pragma once

#include <cstdint>

#include "types.h"

namespace kiv::lzr::linear {

std::uint32_t DecodeTwoOfFive(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);
std::uint32_t DecodeTwoOfFiveSecond(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);

}  // namespace kiv::lzr::linear
