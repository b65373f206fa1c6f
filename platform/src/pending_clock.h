// TEMPORARY: stand-in for platform/clock.h until it lands on main. Delete on merge.
#pragma once
#include <chrono>
#include <cstdint>
namespace kiv::clock {
inline std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace kiv::clock
