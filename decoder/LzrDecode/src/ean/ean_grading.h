// The second set's character classification (tuned by learning parameters) and its
// print-quality grade.
#pragma once

#include <array>
#include <cstdint>

#include "types.h"

namespace kiv::lzr::ean {

// First thresholds of bars (a) and spaces (b) in tenths of a module, by learning parameter 4.
struct ThresholdFactors {
  std::uint32_t a;
  std::uint32_t b;
};
inline constexpr std::array<ThresholdFactors, 8> kThresholdFactorTable{
    {{15, 15}, {15, 14}, {14, 15}, {15, 16}, {16, 15}, {15, 13}, {13, 15}, {15, 17}}};

// The thresholds one character was classified with, in 1/kExact counts: first threshold and
// module of elements 1 and 3, and of elements 0 and 2.
struct Thresholds {
  std::int64_t t13 = 0;
  std::int64_t t02 = 0;
  std::uint64_t m13 = 0;
  std::uint64_t m02 = 0;
};

// Four widths in canonical order (space, bar, space, bar). Return the 7-bit pattern, 0 when the
// character cannot be classified.
std::uint32_t ModuleCountsSpacesFirst2(const Element* w, ThresholdFactors f, std::int8_t spreadClass, Thresholds* t);
std::uint32_t ModuleCountsBarsFirst2(const Element* w, ThresholdFactors f, std::int8_t spreadClass, Thresholds* t);
std::uint32_t ModulePattern(const std::uint32_t counts[4]);
char CharacterGrade(const Element* w, const Thresholds& t);

// Grades of the characters of one read, checked against the required rank at the end.
class Grades {
 public:
  void Add(char letter) {
    if (count_ < letters_.size()) letters_[count_++] = letter;
  }
  void Clear() { count_ = 0; }
  // Every letter is the rank or better; rank 'Z' checks nothing.
  bool Meet(char rank) const {
    if (rank == 'Z') return true;
    for (std::size_t i = 0; i < count_; ++i) {
      if (letters_[i] > rank) return false;
    }
    return true;
  }

 private:
  std::array<char, 18> letters_{};
  std::size_t count_ = 0;
};

}  // namespace kiv::lzr::ean
