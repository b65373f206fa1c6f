// Tests and tables shared by the add-on decoders of both sets.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "ean_common.h"

namespace kiv::lzr::ean {

// The gap after the symbol's last bar (bar) and the space before it (space), gap factor k.
inline bool AddonGapFits(std::uint32_t gap, std::uint32_t bar, std::uint32_t space, std::uint32_t k) {
  const std::uint64_t pair = std::uint64_t{bar} + space;
  const std::uint64_t lo = std::min(2 * pair, std::uint64_t{k} * bar);
  const std::uint64_t hi = 8 * pair;
  return gap >= lo && gap < hi;
}

// The two separator elements (one module each): the larger at most about 4.75 times the smaller.
inline bool AddonSeparatorFits(std::uint32_t u, std::uint32_t v) {
  return 4 * std::uint64_t{std::max(u, v)} <= 19 * std::uint64_t{std::min(u, v)};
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
