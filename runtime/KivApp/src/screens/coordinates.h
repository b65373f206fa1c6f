// Positions and sizes read from a screen definition are kept within what a screen can hold, so
// that no sum of them (a rectangle's edge, a frame round it, a page step) leaves the range of
// an int, whatever a layout file says.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kiv::app {

inline constexpr std::int32_t kLargestCoordinate = 32767;

inline int Coordinate(std::int32_t value) { return std::clamp(value, -kLargestCoordinate, kLargestCoordinate); }
inline int Extent(std::int32_t value) { return std::clamp(value, 0, kLargestCoordinate); }

}  // namespace kiv::app
