// Swing presets and the swing calibration against the chart.
#include "calibration.h"

#include <algorithm>

#include "lzrhw/lzrhw.h"
#include "option_tables.h"
#include "parts.h"
#include "platform/clock/clock.h"
#include "platform/windows/keyboard.h"
#include "registry_values.h"

namespace kiv::lzrmw {
namespace {

constexpr std::uint32_t kGroup = 8;
constexpr std::uint32_t kChart = 6 * kGroup;
constexpr std::uint32_t kCalibrationLimitMs = 30000;
constexpr std::array<std::uint8_t, 2> kCalibrationKeys{0x87, 0x84};

// a strictly between 1.5 and 3 times b.
bool Wide(std::uint64_t a, std::uint64_t b) { return a > (3 * b) >> 1 && a < 3 * b; }
// a strictly between 0.5 and 1.5 times b.
bool Alike(std::uint64_t a, std::uint64_t b) { return a > (b >> 1) && a < (3 * b) >> 1; }

bool FirstForm(const std::uint32_t* w) {
  return Wide(w[0], w[2]) && Wide(w[4], w[6]) && Alike(w[1], w[3]) && Alike(w[3], w[5]);
}
bool MirroredForm(const std::uint32_t* w) {
  return Wide(w[2], w[0]) && Wide(w[6], w[4]) && Alike(w[1], w[3]) && Alike(w[3], w[5]);
}

bool KeyHeld() {
  return std::any_of(kCalibrationKeys.begin(), kCalibrationKeys.end(),
                     [](std::uint8_t key) { return (win::GetAsyncKeyState(key) & 0x8000) != 0; });
}

std::uint32_t Narrowed(std::uint32_t t) { return t - (t * 10 / 1021) * 15; }

}  // namespace

std::int32_t FindCalibrationPattern(const std::uint32_t* widths, std::uint32_t count, std::uint32_t* index) {
  // i + 48 <= count: every group lies inside the scan (a short scan has no start at all).
  for (std::uint32_t i = 0; i + kChart <= count; ++i) {
    const std::uint32_t* w = widths + i;
    if (FirstForm(w) && FirstForm(w + 8) && FirstForm(w + 16) && MirroredForm(w + 24) && MirroredForm(w + 32) &&
        MirroredForm(w + 40)) {
      *index = i;
      return 0;
    }
  }
  return 1;
}

std::array<std::uint32_t, 6> CalibrationPositions(const std::uint32_t* widths, std::uint32_t count, std::uint32_t i) {
  constexpr std::array<std::uint32_t, 6> kEnds{0, 8, 16, 31, 39, 47};  // elements before i + end
  std::array<std::uint32_t, 6> positions{};
  for (std::size_t p = 0; p < kEnds.size(); ++p) {
    std::uint32_t sum = 0;
    for (std::uint32_t e = 0; e < i + kEnds[p] && e < count && widths[e] != 0; ++e) sum += widths[e];
    positions[p] = sum;
  }
  return positions;
}

std::int32_t SetSwingPreset(std::uint32_t preset) {
  const Driver& d = D();
  if (preset == 0) {
    LSCHwSetSwing(0, 0, 0, 0, 0);
    return lzr::kOk;
  }
  if (preset > 3) return lzr::kOutOfRange;
  const std::uint32_t* p = d.swingPresets.data() + 4 * (preset - 1);
  LSCHwSetSwing(1, p[0], p[1], p[2], p[3]);
  return lzr::kOk;
}

std::int32_t CalibrateSwing(std::uint32_t* out) {
  Driver& d = D();
  Log(17);
  LSCHwSetSwing(1, 0, 0, 0, 0);
  LSCHwLaserOn();
  std::uint32_t t1 = 0, t2 = 0;
  for (int i = 0; i < 2; ++i) {
    win::DWORD factor = 0;
    LSCHwGetIntFact(&factor);
    if (factor == 2) LSCHwGetTimingCount(&t2);
    if (factor == 1) LSCHwGetTimingCount(&t1);
  }
  if (t1 != 0 && t2 != 0) {
    LSCHwSetSwing(1, 0, Narrowed(t2), 0, Narrowed(t1));
    Log(18);
  }
  // The scan buffer of the scanning thread is not used here: calibration runs on the caller's
  // thread.
  std::array<std::uint32_t, kMaxWidths> widths;
  std::array<std::array<std::uint32_t, 6>, 2> positions{};  // [0]: direction 1, [1]: direction 2
  std::array<bool, 2> seen{};
  const std::uint32_t start = win::GetTickCount();
  for (;;) {
    widths.fill(0);
    win::DWORD factor = 0;
    if (LSCHwGetIntFact(&factor) != 0 || factor == 3) {
      LSCHwLaserOff();
      NotifyReadStatus(static_cast<std::uint32_t>(lzr::Status::ScannerError));
      Log(18, 3);
      return 3;
    }
    win::DWORD count = 0;
    LSCHwGetPulseCount(&count);
    count = std::min<win::DWORD>(count, kMaxWidths);
    LSCHwGetBarData(widths.data());
    std::uint32_t index = 0;
    if ((factor == 1 || factor == 2) && FindCalibrationPattern(widths.data(), count, &index) == 0) {
      positions[factor - 1] = CalibrationPositions(widths.data(), count, index);
      seen[factor - 1] = true;
    }
    if (!KeyHeld()) {
      LSCHwLaserOff();
      if (!seen[0] || !seen[1]) return 1;
      const auto& d1 = positions[0];
      const auto& d2 = positions[1];
      const std::array<std::uint32_t, 12> presets{d2[0], d2[5], d1[0], d1[5], d2[1], d2[4],
                                                  d1[1], d1[4], d2[2], d2[3], d1[2], d1[3]};
      std::copy(presets.begin(), presets.end(), out);
      d.swingPresets = presets;
      Log(18, 0);
      return 0;
    }
    if (win::GetTickCount() - start > kCalibrationLimitMs) {
      LSCHwLaserOff();
      NotifyReadStatus(static_cast<std::uint32_t>(lzr::Status::TimedOut));
      return 2;
    }
  }
}

std::int32_t SaveCalibration() {
  Driver& d = D();
  Log(19);
  std::array<std::uint32_t, 12> presets{};
  if (const std::int32_t r = CalibrateSwing(presets.data()); r != 0) return r;
  for (std::size_t i = 0; i < presets.size(); ++i)
    if (!WriteRegistryWord(kSwingNames[i], presets[i])) return 4;
  d.swingPresets = presets;
  Log(20);
  return 0;
}

}  // namespace kiv::lzrmw
