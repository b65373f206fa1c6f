#include "terminal_irlmp.h"

#include <algorithm>
#include <cstdint>

namespace termpeer {
namespace {

constexpr std::size_t kMaxData = 2044;

}  // namespace

IrlmpTerminalEnd::IrlmpTerminalEnd(kiv::UniqueFd line) : TerminalRelay(std::move(line)) { Start(); }

IrlmpTerminalEnd::~IrlmpTerminalEnd() { Finish(); }

bool IrlmpTerminalEnd::SendFrame(const std::uint8_t* data, std::size_t n) {
  std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(n + 1), static_cast<std::uint8_t>((n + 1) >> 8), 0};
  if (n > 0) frame.insert(frame.end(), data, data + n);
  return ToLine(frame.data(), frame.size());
}

bool IrlmpTerminalEnd::FromLine(const std::uint8_t* bytes, std::size_t n) {
  in_.insert(in_.end(), bytes, bytes + n);
  while (in_.size() >= 2) {
    const std::size_t length = in_[0] | (in_[1] << 8);
    if (in_.size() < 2 + length) break;
    // Past the control-length byte and the control bytes it counts.
    const std::size_t control = length > 0 ? 1 + std::min<std::size_t>(in_[2], length - 1) : 0;
    if (length > control && !ToSimulator(in_.data() + 2 + control, length - control)) return false;
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(2 + length));
  }
  return true;
}

bool IrlmpTerminalEnd::FromSimulator(const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t at = 0; at < n; at += kMaxData) {
    if (!SendFrame(bytes + at, std::min(kMaxData, n - at))) return false;
  }
  return true;
}

}  // namespace termpeer
