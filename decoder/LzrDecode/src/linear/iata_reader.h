// IATA 2 of 5: digits in five bars (two wide) with narrow spaces, a start of two narrow bars and
// a stop of a wide and a narrow bar, in either scan direction, with the check modes of
// IATA_CHKD. DecodeIata is the main-set entry, DecodeIataSecond the graded second-set entry of
// learning. A read returns 16.
#pragma once

#include <cstdint>

#include "types.h"

namespace kiv::lzr::linear {

std::uint32_t DecodeIata(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);
std::uint32_t DecodeIataSecond(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);

}  // namespace kiv::lzr::linear
