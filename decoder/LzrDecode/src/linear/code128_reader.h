// Code 128 (and GS1-128), in either scan direction. DecodeCode128 is the main-set entry (the
// edge-distance and the module-count readers, as LEVEL says); DecodeCode128Second the graded
// second-set entry of learning. Each turns the elements into the symbol's values, tests the
// check character and ends in Code128Text.
#pragma once

#include <cstdint>

#include "types.h"

namespace kiv::lzr::linear {

std::uint32_t DecodeCode128(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);
std::uint32_t DecodeCode128Second(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);

// One character's grade from its six elements: 'A', 'B' or 'C' by how far its edge distances
// lie from the decision points ('Z' for an empty character).
char GradeCode128Char(const Element* e);

}  // namespace kiv::lzr::linear
