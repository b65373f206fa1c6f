#include "ean_grading.h"

#include <algorithm>

#include "ean_common.h"

namespace kiv::lzr::ean {
namespace {

// Classifies the pair {first, first + 2} against threshold t and module m; false when too wide.
bool CountPair(const Element* w, int first, std::int64_t t, std::uint64_t m, std::uint32_t counts[4]) {
  counts[first] = CountModules(Exact(w[first]), t, m);
  counts[first + 2] = CountModules(Exact(w[first + 2]), t, m);
  return counts[first] != 0 && counts[first + 2] != 0;
}

}  // namespace

std::uint32_t ModulePattern(const std::uint32_t counts[4]) {
  std::uint32_t p = 0;
  for (int i = 0; i < 4; ++i) {
    if (counts[i] >= 5) return 0;
    p <<= counts[i];
    if (i % 2 == 1) p |= (1u << counts[i]) - 1;
  }
  return p & 0xFF;
}

std::uint32_t ModuleCountsSpacesFirst2(const Element* w, ThresholdFactors f, std::int8_t spreadClass, Thresholds* t) {
  const std::uint64_t m = kExact * CharacterWidth(w) / 7;
  const std::int64_t o = SpreadOffset(spreadClass, m);
  std::uint32_t counts[4] = {};
  const std::int64_t t02 = static_cast<std::int64_t>(f.b * m / 10) - o;
  if (!CountPair(w, 0, t02, m, counts)) return 0;
  const std::uint32_t used = counts[0] + counts[2];
  if (used >= 7) return 0;
  const std::uint64_t m13 = (Exact(w[1]) + Exact(w[3])) / (7 - used);
  const auto t13 = static_cast<std::int64_t>(f.a * m13 / 10);
  if (!CountPair(w, 1, t13, m13, counts)) return 0;
  *t = {t13, t02, m13, m};
  return ModulePattern(counts);
}

std::uint32_t ModuleCountsBarsFirst2(const Element* w, ThresholdFactors f, std::int8_t spreadClass, Thresholds* t) {
  const std::uint64_t m = kExact * CharacterWidth(w) / 7;
  const std::int64_t o = SpreadOffset(spreadClass, m);
  std::uint32_t counts[4] = {};
  const std::int64_t t13 = o + static_cast<std::int64_t>(f.a * m / 10);
  if (!CountPair(w, 1, t13, m, counts)) return 0;
  const std::uint32_t used = counts[1] + counts[3];
  if (used >= 7) return 0;
  const std::uint64_t m02 = (Exact(w[0]) + Exact(w[2])) / (7 - used);
  const auto t02 = static_cast<std::int64_t>(f.b * m02 / 10);
  if (!CountPair(w, 0, t02, m02, counts)) return 0;
  *t = {t13, t02, m, m02};
  return ModulePattern(counts);
}

char CharacterGrade(const Element* w, const Thresholds& t) {
  const std::uint64_t total = kExact * CharacterWidth(w);
  if (total == 0) return 'Z';
  std::uint64_t g = total;
  const auto distance = [](std::int64_t a, std::int64_t b) { return static_cast<std::uint64_t>(a > b ? a - b : b - a); };
  for (int i = 0; i < 4; ++i) {
    const bool pair13 = i % 2 == 1;
    const std::int64_t first = pair13 ? t.t13 : t.t02;
    const auto m = static_cast<std::int64_t>(pair13 ? t.m13 : t.m02);
    for (std::int64_t j = 0; j < 4; ++j) g = std::min(g, distance(static_cast<std::int64_t>(Exact(w[i])), first + j * m));
  }
  // The distance to the nearest decision threshold in sevenths of the character, times 200.
  return GradeLetter(static_cast<std::uint32_t>(g * 1400 / total));
}

}  // namespace kiv::lzr::ean
