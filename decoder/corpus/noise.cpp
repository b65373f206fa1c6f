#include "noise.h"

#include <algorithm>
#include <cmath>

namespace kiv::lzr::corpus {

const std::vector<NoiseKind>& NoiseKinds() {
  static const std::vector<NoiseKind> kinds = {
      {"clean", {0}},
      {"jitter", {0.05, 0.1, 0.15, 0.2, 0.25}},
      {"spread", {-0.3, -0.2, -0.1, 0.1, 0.2, 0.3}},
      {"scale", {0.05, 0.1, 0.2}},
      {"quiet", {9, 7, 5, 3}},
      {"spikes", {0.25, 0.5, 1.0}},
      {"ratio", {2.0, 2.25, 2.5, 2.75, 3.0}},
      {"lowres", {7, 8, 9, 10}},
      {"lownoise", {7, 8, 9, 10}},
      {"mixed", {0.25}},
  };
  return kinds;
}

namespace {

double Uniform(Rng& rng, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

// Random bars and spaces of 1-4 modules beyond the quiet zones: an even count, so that the scan
// starts and ends with a space.
std::vector<double> Junk(Rng& rng) {
  std::vector<double> m(2 * (rng() % 6));
  for (double& v : m) v = static_cast<double>(1 + rng() % 4);
  return m;
}

}  // namespace

std::vector<double> WithWideRatio(const std::vector<std::uint32_t>& modules, double ratio) {
  std::vector<double> m;
  for (std::uint32_t v : modules) m.push_back(v > 1 ? ratio : 1.0);
  return m;
}

Scan MakeScan(const std::vector<double>& modules, const std::string& noise, double level, const ScanShape& shape,
              Rng& rng, double moduleSize) {
  const bool mixed = noise == "mixed";
  const double quiet = noise == "quiet" ? level
                       : mixed          ? static_cast<double>(3 + rng() % 13)
                                        : static_cast<double>(shape.quietModules + rng() % 8);
  // Elements in modules, bars at odd indexes (element 0 is a space).
  std::vector<double> m = Junk(rng);
  const auto symbolFirst = static_cast<std::uint32_t>(m.size() + 1);
  m.push_back(quiet);
  m.insert(m.end(), modules.begin(), modules.end());
  m.push_back(quiet);
  const std::vector<double> after = Junk(rng);
  m.insert(m.end(), after.begin(), after.end());

  if (noise == "spikes") {
    // A narrow bar inside each quiet zone, splitting it at a random place.
    const auto split = [&](std::size_t at) {
      const double q = m[at];
      const double left = Uniform(rng, 1.0, q - 1.0 - level);
      m[at] = left;
      m.insert(m.begin() + static_cast<std::ptrdiff_t>(at) + 1, {level, q - left - level});
    };
    const std::size_t trailing = symbolFirst + modules.size();
    split(trailing);
    split(symbolFirst - 1);
  }
  const std::uint32_t first = noise == "spikes" ? symbolFirst + 2 : symbolFirst;

  const bool lowResolution = noise == "lowres" || noise == "lownoise";
  const double x = moduleSize > 0        ? moduleSize
                   : noise == "scale" ? Uniform(rng, 8, 100)
                   : lowResolution    ? level + Uniform(rng, 0, 1)
                   : mixed            ? Uniform(rng, 4, 20)
                                      : static_cast<double>(shape.moduleCounts + rng() % 31);
  // Low resolution with print noise: ink spread of up to a tenth of a module either way and
  // jitter of up to a tenth, as a worn printer at the lowest resolution gives.
  const double lowSpread = noise == "lownoise" ? Uniform(rng, -0.1, 0.1) : 0.0;
  const double mixedSpread = mixed ? Uniform(rng, -level, level) : 0.0;
  const double drift = noise == "scale" ? (rng() % 2 ? level : -level) : 0.0;
  double total = 0;
  for (double v : m) total += v;
  Scan scan;
  scan.symbolFirst = first;
  scan.moduleSize = x;
  double at = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const bool bar = i % 2 == 1;
    // The module size where this element lies (speed drift along the scan).
    const double xi = x * (1.0 + drift * (at + m[i] / 2) / total);
    at += m[i];
    double w = m[i] * xi;
    if (noise == "jitter") w += Uniform(rng, -level, level) * xi;
    if (noise == "spread") w += (bar ? level : -level) * xi;
    if (noise == "lownoise") w += ((bar ? lowSpread : -lowSpread) + Uniform(rng, -0.1, 0.1)) * xi;
    if (mixed) w += ((bar ? mixedSpread : -mixedSpread) + Uniform(rng, -0.12, 0.12)) * xi;
    scan.widths.push_back(static_cast<std::uint32_t>(std::max(1.0, std::lround(w) * 1.0)));
  }
  return scan;
}

}  // namespace kiv::lzr::corpus
