// The calibration chart recogniser: what the swing calibration looks for in each scan.
#pragma once

#include <array>
#include <cstdint>

namespace kiv::lzrmw {

// 0 with the chart's first element in *index, or 1 when the widths hold no chart.
std::int32_t FindCalibrationPattern(const std::uint32_t* widths, std::uint32_t count, std::uint32_t* index);
// The six swing positions of a chart found at index i (sums of the widths before chosen
// elements; a sum stops early at a zero width).
std::array<std::uint32_t, 6> CalibrationPositions(const std::uint32_t* widths, std::uint32_t count, std::uint32_t i);

}  // namespace kiv::lzrmw
