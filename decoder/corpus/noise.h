// Turning a symbol's modules into a scan: module size, quiet zones, junk beyond them, and the
// noise kinds at their levels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "symbologies.h"

namespace kiv::lzr::corpus {

struct NoiseKind {
  const char* name;
  std::vector<double> levels;
};

// clean; jitter (each width by up to +-level X); spread (bars wider by level X, spaces
// narrower, either way); scale (X of 8-100 counts drifting by level across the scan); quiet
// (quiet zones cut to level modules); spikes (a bar of level X inside each quiet zone).
const std::vector<NoiseKind>& NoiseKinds();

struct Scan {
  std::vector<std::uint32_t> widths;  // starts and ends with a space
  std::uint32_t symbolFirst;          // index of the symbol's first bar
};

Scan MakeScan(const std::vector<std::uint32_t>& modules, const std::string& noise, double level, Rng& rng);

}  // namespace kiv::lzr::corpus
