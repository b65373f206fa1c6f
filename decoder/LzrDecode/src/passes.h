// The decoding passes over one array: the main pass (margin search, DataBar, plug-in), the pass
// over hardware-marked margins, and the second pass that learning runs.
#pragma once

#include <cstdint>

#include "types.h"

namespace kiv::lzr {

class Decoder;

namespace frame_log {
inline constexpr std::uint32_t kPassStart = 1;
inline constexpr std::uint32_t kFrameStep = 2;
inline constexpr std::uint32_t kCustomisedStart = 65;
inline constexpr std::uint32_t kCustomisedEnd = 66;
inline constexpr std::uint32_t kLearningStart = 67;
inline constexpr std::uint32_t kLearningStep = 68;
}  // namespace frame_log

std::uint32_t DecodeMainPass(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out,
                             std::uint16_t filterSwitch, std::uint16_t marginCount, std::uint16_t filterWidth);
std::uint32_t DecodeHwMarginPass(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);
std::uint32_t DecodeSecondPass(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);

// The candidate's width merged with the narrow noise elements recorded before it.
std::uint32_t MarginNoiseMerge(Decoder& d, std::uint32_t width);

}  // namespace kiv::lzr
