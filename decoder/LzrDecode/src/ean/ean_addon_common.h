// Tests and tables shared by the add-on decoders of both sets.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ean_common.h"

namespace kiv::lzr::ean {

// The gap after the symbol's last bar (bar) and the space before it (space), gap factor k.
inline bool AddonGapFits(std::uint32_t gap, std::uint32_t bar, std::uint32_t space, std::uint32_t k) {
  const std::uint32_t lo = std::min(2 * (bar + space), k * bar);
  const std::uint32_t hi = 8 * (bar + space);
  return gap >= lo && gap < hi;
}

// x against the average of x and y, within an eighth of their sum.
inline bool AddonGuardFails(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t a = (x + y) >> 1;
  const std::uint32_t d = x >= a ? x - a : a - x - 1;
  return d >= ((x + y) >> 3);
}

// The two separator elements (one module each): the larger at most about 4.75 times the smaller.
inline bool AddonSeparatorFits(std::uint32_t u, std::uint32_t v) {
  const std::uint32_t m = std::min(u, v);
  return std::max(u, v) <= 4 * m + (m >> 1) + (m >> 2);
}

inline bool AddonParityMatches(const std::uint8_t* digits, int count, std::uint8_t parity) {
  if (count == 2) return kAddon2ParityTable[digits[1] + 16 * (digits[0] & 1)] == parity;
  const std::uint32_t check = (3 * (digits[0] + digits[2] + digits[4]) + 9 * (digits[1] + digits[3])) % 10;
  return kAddon5ParityTable[check] == parity;
}

// Appends the add-on digits to the read.
inline void AppendAddon(EanState& s, const std::uint8_t* digits, int count) {
  for (int i = 0; i < count; ++i) s.read.digits[s.read.count++] = digits[i];
}

}  // namespace kiv::lzr::ean
