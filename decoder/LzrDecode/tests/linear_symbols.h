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

// A scan of a symbol with quiet zones of 40 modules (20 narrow elements).
Widths LinearScan(const std::vector<std::uint32_t>& modules);

// Ink spread: every bar of the scan wider by the given counts (narrower when negative) and every
// space between bars as much narrower; the quiet zones at both ends stay.
Widths InkSpread(Widths w, std::int32_t counts);

// Code 39 from the characters between the "*"s; narrow inter-character gaps.
std::vector<std::uint32_t> Code39Modules(const std::string& text, TwoWidths t = {});
// The modulo-43 check character of the characters.
char Code39Check(const std::string& text);

// NW-7 from its characters, start and stop letters included; narrow gaps.
std::vector<std::uint32_t> Nw7Modules(const std::string& text, TwoWidths t = {});

// Code 93 from data values (0-46), with start, the C and K check characters, stop and
// termination bar; the check values may be given wrong on purpose.
std::vector<std::uint32_t> Code93Modules(const std::vector<int>& data, int cDelta = 0);
// The Code 93 values of text in its own character set (0-9, A-Z, "-. $/+%").
std::vector<int> Code93Values(const std::string& text);

// Code 128 from its values (start, data), with the check character (plus checkDelta) and stop.
std::vector<std::uint32_t> Code128Modules(const std::vector<int>& values, int checkDelta = 0);

// MSI from its digits (check digits included as given): start, four bits a digit, stop.
std::vector<std::uint32_t> MsiModules(const std::string& digits, TwoWidths t = {});

// The 2 of 5 family from their digits (check digits included as given).
std::vector<std::uint32_t> IndustrialModules(const std::string& digits, TwoWidths t = {});
std::vector<std::uint32_t> InterleavedModules(const std::string& digits, TwoWidths t = {});
std::vector<std::uint32_t> IataModules(const std::string& digits, TwoWidths t = {});

}  // namespace kiv::lzr::testing
