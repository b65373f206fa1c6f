// Width streams of the other one-dimensional codes for tests, built from each symbology's width
// table written here as text ("n" narrow, "w" wide), apart from the decoder's bit patterns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "symbols.h"

namespace kiv::lzr::testing {

// Narrow and wide element in modules of the scan (x counts each): 2 and 5 make a ratio of 2.5.
struct TwoWidths {
  std::uint32_t narrow = 2;
  std::uint32_t wide = 5;
};

// A scan of a symbol with quiet zones of 15 narrow elements.
Widths LinearScan(const std::vector<std::uint32_t>& modules);

// Code 39 from the characters between the "*"s; narrow inter-character gaps.
std::vector<std::uint32_t> Code39Modules(const std::string& text, TwoWidths t = {});
// The modulo-43 check character of the characters.
char Code39Check(const std::string& text);

}  // namespace kiv::lzr::testing
