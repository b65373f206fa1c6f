#include "bar_widths.h"

#include <algorithm>
#include <limits>

namespace kiv::lzr {

void AdjustBarWidths(std::uint32_t value, std::uint32_t barInfo, std::size_t count, const Element* source,
                     Element* target) {
  std::copy(source, source + count, target);
  const std::uint32_t amount = value & 0xFFFFu;
  if (amount == 0) return;
  // The narrowest element: the smaller of the two elements after each element more than four
  // times as wide as the one two places on (a quiet zone or a wide element).
  std::uint32_t narrow = std::numeric_limits<std::uint32_t>::max();
  for (std::size_t i = 0; i + 3 < count; ++i) {
    if (source[i] > 4 * source[i + 2]) narrow = std::min(narrow, std::min(source[i + 2], source[i + 3]));
  }
  if (narrow == std::numeric_limits<std::uint32_t>::max()) return;  // nothing to measure against
  const bool otherColour = (value & 0x80000000u) != 0;
  const std::size_t first = (barInfo != 0) == otherColour ? 1 : 0;
  const std::uint32_t delta = amount * narrow / 10;
  const bool subtract = (value & 0x40000000u) != 0;
  for (std::size_t i = first; i < count; i += 2) {
    const std::uint32_t w = source[i];
    if (!subtract) {
      target[i] = w + delta;
    } else {
      const std::uint32_t r = w > delta ? w - delta : delta - w;
      target[i] = r == 0 ? 1 : r;
    }
  }
}

std::size_t FilterNarrowElements(std::int32_t threshold, std::size_t count, const Element* source, Element* target) {
  if (threshold <= 0) {
    std::copy(source, source + count, target);
    return count;
  }
  if (count == 0) return 0;
  const auto limit = static_cast<std::uint32_t>(threshold);
  std::size_t written = 0;
  target[written++] = source[0];
  for (std::size_t i = 1; i < count;) {
    if (source[i] == 0) break;
    if (source[i] > limit) {
      target[written++] = source[i++];
    } else {
      const std::uint32_t partner = i + 1 < count ? source[i + 1] : 0;
      target[written - 1] += source[i] + partner;
      i += 2;
    }
  }
  return written;
}

}  // namespace kiv::lzr
