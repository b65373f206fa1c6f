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
// (quiet zones cut to level modules); spikes (a bar of level X inside each quiet zone); ratio
// (wide elements of a two-width symbology made level times the narrow ones); lowres (level to
// level + 1 counts a module); lownoise (the same with ink spread and jitter of up to a tenth of
// a module each); mixed (4 to 20 counts a module, ink spread of up to level either way, jitter
// of up to 0.12 module, quiet zones of 3 to 15 modules: a terminal's everyday scans).
const std::vector<NoiseKind>& NoiseKinds();

// The symbol's modules with every wide element (wider than one module) made ratio modules wide.
std::vector<double> WithWideRatio(const std::vector<std::uint32_t>& modules, double ratio);

struct Scan {
  std::vector<std::uint32_t> widths;  // starts and ends with a space
  std::uint32_t symbolFirst;          // index of the symbol's first bar
  double moduleSize;                  // counts per module at the scan's start
};

// moduleSize 0 draws one; the rows of a stacked symbol are scanned with the same.
Scan MakeScan(const std::vector<double>& modules, const std::string& noise, double level, const ScanShape& shape,
              Rng& rng, double moduleSize = 0);

}  // namespace kiv::lzr::corpus
