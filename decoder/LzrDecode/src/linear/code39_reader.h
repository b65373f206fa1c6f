// Code 39 with its optional check character and full-ASCII pairs, in either scan direction.
// DecodeCode39 is the main-set entry (the single-threshold and the split-threshold readers, as
// LEVEL says); DecodeCode39Second the graded second-set entry of learning. A read returns 8.
#pragma once

#include <cstdint>

#include "types.h"

namespace kiv::lzr::linear {

std::uint32_t DecodeCode39(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);
std::uint32_t DecodeCode39Second(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);

// One character's grade from its nine elements and the bar and space thresholds it was
// classified with.
char GradeCode39Char(const Element* e, std::uint32_t tb, std::uint32_t ts);

}  // namespace kiv::lzr::linear
