// The EAN/UPC family: EAN-13 (with UPC-A), EAN-8 and UPC-E with two- and five-digit add-ons, in
// either scan direction. EanUpcDecode is the main-set entry (method A and/or B by LEVEL),
// EanUpcDecode2 the graded second-set entry of learning.
#pragma once

#include <cstdint>

#include "ean_common.h"
#include "types.h"

namespace kiv::lzr::ean {

std::uint32_t EanUpcDecode(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);
std::uint32_t EanUpcDecode2(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);

// The decoders below the entries: kRead, kNotHere or kCheckWrong.
std::int32_t EanMethodSelect(Decoder& d, const Context& c);
std::int32_t EanDecodeA(Decoder& d, const Context& c);
std::int32_t EanDecodeB(Decoder& d, const Context& c);
std::int32_t UpcEDecode(Decoder& d, const Context& c);
std::int32_t EanAddonDecode(Decoder& d, const Context& c);
std::int32_t EanDecode2(Decoder& d, const Context& c);
std::int32_t UpcEDecode2(Decoder& d, const Context& c);
std::int32_t EanAddonDecode2(Decoder& d, const Context& c);

// Shared by both sets: the EAN-13/EAN-8 quiet-zone tests with factor k (leading factor for EAN-8).
bool EanQuietZonesPass(const Decoder& d, const Context& c, int kind, std::uint32_t k, std::uint32_t leadingK);
// UPC-E's trailing quiet zone, element 33 when the scan holds it: more than k times the last
// bar, a module, measured as the symbol's own module (its 33 elements are 51 modules in either
// direction). A single bar is off by up to a count at low resolution, a fifth of a module at 5
// counts, and grows with ink spread while the quiet zone shrinks: at k = 6 the smallest add-on
// gap, 7 modules, failed against a last bar one count too wide or a quarter module spread.
bool UpcETrailingQuietFits(const Context& c, std::uint32_t k);

}  // namespace kiv::lzr::ean
