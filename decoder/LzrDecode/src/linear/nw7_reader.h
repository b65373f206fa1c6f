// NW-7 (Codabar) with its start and stop letters and optional modulo-16 check character, in
// either scan direction. DecodeNw7 is the main-set entry, DecodeNw7Second the graded second-set
// entry of learning. A read returns 9 and sets the NW-7 result word.
#pragma once

#include <cstdint>

#include "types.h"

namespace kiv::lzr::linear {

std::uint32_t DecodeNw7(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);
std::uint32_t DecodeNw7Second(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);

// One character's grade from its seven elements in reading order and the bar and space
// thresholds it was classified with.
char GradeNw7Char(const Element* e, std::uint32_t tb, std::uint32_t ts);

}  // namespace kiv::lzr::linear
