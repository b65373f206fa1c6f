// Code 93 with its two check characters and full-ASCII shift characters, in either scan
// direction. DecodeCode93 is the main-set entry, DecodeCode93Second the graded second-set entry
// of learning. A read returns 12; the data never holds the start, stop or check characters.
#pragma once

#include <cstdint>

#include "types.h"

namespace kiv::lzr::linear {

std::uint32_t DecodeCode93(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);
std::uint32_t DecodeCode93Second(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);

// One character's grade from its six elements: how far its edge distances lie from the
// decision points between module counts.
char GradeCode93Char(const Element* e);

}  // namespace kiv::lzr::linear
