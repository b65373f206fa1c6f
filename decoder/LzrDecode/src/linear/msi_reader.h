// MSI (modified Plessey): digits of four bits, a bit a bar and a space of the same total width
// (wide bar for 1, wide space for 0), between a start (wide bar, narrow space) and a stop
// (narrow bar, wide space, narrow bar), in either scan direction, with the check-digit modes of
// MSI_CHKD. DecodeMsi is the main-set entry, DecodeMsiSecond the graded second-set entry of
// learning. A read returns 14.
#pragma once

#include <cstdint>

#include "types.h"

namespace kiv::lzr::linear {

std::uint32_t DecodeMsi(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);
std::uint32_t DecodeMsiSecond(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);

// One digit's grade from its eight elements in reading order and the bar and space thresholds.
char GradeMsiDigit(const Element* e, std::uint32_t tb, std::uint32_t ts);

}  // namespace kiv::lzr::linear
