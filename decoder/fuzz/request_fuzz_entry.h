// The decoder's fuzz entry: a fresh Decoder takes options, a customise table, learning and a
// scan of 0-1100 elements from the input, and runs Decode_Req and Decode_ReqHwMgnChk on it
// with the 100-byte data buffer ending at an unreadable page.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::lzr::fuzz {

// Input: byte 0 flags (1 learning, 2 customised, 4 noise filter, 8 one-byte widths x 10,
// 0x30 LEVEL, 0x40 the other codes' options follow), bytes 1-4 code mask, 5 margin count, 6-7
// filter width, 8 CHKD bits of the EAN/UPC records, 9-12 BARWIDTH, 13-16 MARGINCHECK, 17
// required rank, 18-21 bar info; with flag 0x40 seven bytes of options for Code 39, NW-7,
// Code 93, Code 128, MSI, IATA, industrial and interleaved 2 of 5: 22 CHKD of the first four
// (two bits each), 23 CHKD of MSI (three bits), IATA (three bits) and the 2 of 5 pair (one bit
// each), 24 CHKCH bits, 25 Code 128 OUTFORMAT, 26 Code 39 OUTFORMAT, 27 MAX, 28 MIN (low three
// bits); then the widths (little-endian 32-bit, or one byte each).
//
// Flag 0x80: several scans of a stacked DataBar symbol. Every DataBar bit joins the code mask,
// the partial symbols are cleared first, StackCmp is bits 6-7 of byte 17, and a zero width ends
// a scan: the scans (at most 8) are requested one after the other on the same decoder, so its
// stacked memory carries over.
int Request(const std::uint8_t* data, std::size_t size);

}  // namespace kiv::lzr::fuzz
