// The decoder's fuzz entry: a fresh Decoder takes options, a customise table, learning and a
// scan of 0-1100 elements from the input, and runs Decode_Req and Decode_ReqHwMgnChk on it
// with the 100-byte data buffer ending at an unreadable page.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::lzr::fuzz {

// Input: byte 0 flags (1 learning, 2 customised, 4 noise filter, 8 one-byte widths x 10,
// 0x30 LEVEL), bytes 1-4 code mask, 5 margin count, 6-7 filter width, 8 CHKD bits of the
// EAN/UPC records, 9-12 BARWIDTH, 13-16 MARGINCHECK, 17 required rank, 18-21 bar info, then
// the widths (little-endian 32-bit, or one byte each).
int Request(const std::uint8_t* data, std::size_t size);

}  // namespace kiv::lzr::fuzz
