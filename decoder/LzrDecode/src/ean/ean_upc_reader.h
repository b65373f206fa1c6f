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
// bar, measured as the mean of the three one-module elements before it (the end guard's last
// three, or the start guard read backwards). A single bar is off by up to a count at low
// resolution, a fifth of a module at 5 counts: at k = 6 the smallest add-on gap, 7 modules,
// failed against a last bar one count too wide.
bool UpcETrailingQuietFits(const Context& c, std::uint32_t k);

}  // namespace kiv::lzr::ean
