// Code 128's value-to-text conversion, which every Code 128 reader ends in: the values of one
// symbol (start, data, check, stop) become raw bytes or text through the code sets A, B and C
// with SHIFT and FNC1 to FNC4, as CODE128_OUTFORMAT says.
#pragma once

#include <cstddef>
#include <cstdint>

#include "types.h"

namespace kiv::lzr::linear {

// The outcome of a read: 13, or 23 for a symbol with FNC2 under OUTFORMAT 0x40; 21 when the
// length is outside CODE128_MIN/MAX or the text does not fit the buffer; 0 when OUTFORMAT 0x02
// asks for GS1-128 and the symbol is not. values holds n (4 to 119) values in reading order.
std::uint32_t Code128Text(Decoder& d, const std::uint8_t* values, std::size_t n, const ReadBuffer& out);

}  // namespace kiv::lzr::linear
