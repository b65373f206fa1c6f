#include "platform/clock/filetime.h"

namespace kiv::filetime {

std::uint64_t Ticks(const win::FILETIME& ft) {
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

win::FILETIME FromTicks(std::uint64_t ticks) {
  return win::FILETIME{static_cast<win::DWORD>(ticks), static_cast<win::DWORD>(ticks >> 32)};
}

win::FILETIME FromTimespec(const timespec& ts) {
  constexpr std::int64_t kTicksPerSecond = 10'000'000;
  const std::int64_t epochSeconds = static_cast<std::int64_t>(kUnixEpochTicks / kTicksPerSecond);
  if (ts.tv_sec < -epochSeconds) return {};
  const std::uint64_t ticks = static_cast<std::uint64_t>(ts.tv_sec + epochSeconds) * kTicksPerSecond +
                              static_cast<std::uint64_t>(ts.tv_nsec / 100);
  return FromTicks(ticks);
}

timespec ToTimespec(const win::FILETIME& ft) {
  const std::int64_t sinceEpoch = static_cast<std::int64_t>(Ticks(ft) - kUnixEpochTicks);
  std::int64_t seconds = sinceEpoch / 10'000'000;
  std::int64_t rest = sinceEpoch % 10'000'000;
  if (rest < 0) {  // before 1970: keep tv_nsec in [0, 1e9)
    rest += 10'000'000;
    --seconds;
  }
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>(rest * 100);
  return ts;
}

}  // namespace kiv::filetime

namespace win {

LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2) {
  const auto a = kiv::filetime::Ticks(*lpFileTime1);
  const auto b = kiv::filetime::Ticks(*lpFileTime2);
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace win
