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

// The modules of each digit's odd-parity character in symbol order: space, bar, space, bar. An
// even-parity character has them in reverse order.
inline constexpr std::array<std::array<std::uint8_t, 4>, 10> kOddDigitModules{{
    {3, 2, 1, 1}, {2, 2, 2, 1}, {2, 1, 2, 2}, {1, 4, 1, 1}, {1, 1, 3, 2},
    {1, 2, 3, 1}, {1, 1, 1, 4}, {1, 3, 1, 2}, {1, 2, 1, 3}, {3, 1, 1, 2},
}};
static_assert([] {
  for (const auto& m : kOddDigitModules)
    if (m[0] + m[1] + m[2] + m[3] != 7) return false;
  return true;
}());

// An add-on's digits are checked by nothing but their parity pattern, so each digit's widths
// (w in symbol order, space first) are held to its pattern a second way: the three distances
// from one element's leading edge to the next one's trailing edge, which ink spread does not
// change, lie within half a module of the pattern's. A digit misclassified by its element
// widths then needs its edge distances wrong too; under heavy jitter that is a no read rather
// than a misread.
inline bool AddonDigitEdgesAgree(const Element (&w)[4], std::uint8_t digit, std::uint8_t odd) {
  const auto& m = kOddDigitModules[digit];
  std::uint64_t total = 0;
  for (Element e : w) total += e;
  for (int j = 0; j < 3; ++j) {
    const std::uint64_t modules = odd ? m[j] + m[j + 1] : m[3 - j] + m[2 - j];
    const std::uint64_t measured = 7 * (std::uint64_t{w[j]} + w[j + 1]);
    const std::uint64_t expected = total * modules;
    if (2 * (measured > expected ? measured - expected : expected - measured) >= total) return false;
  }
  return true;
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
