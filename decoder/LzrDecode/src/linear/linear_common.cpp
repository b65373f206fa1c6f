#include "linear_common.h"

#include <algorithm>

#include "decoder.h"

namespace kiv::lzr::linear {

bool MarginWiderThanSymbol(const Decoder& d, const Element* first, const Element* q) {
  if (d.margin == nullptr || d.margin >= first || first >= q) return true;
  return *d.margin > *std::max_element(first, q);
}

bool WriteText(const ReadBuffer& out, const std::uint8_t* text, std::size_t n) {
  if (n > out.capacity || n > 0xFFFF) return false;
  std::copy_n(text, n, out.data);
  *out.length = static_cast<std::uint16_t>(n);
  return true;
}

void WidthSplit::Add(std::uint32_t width, bool wide) {
  if (wide) {
    ++wideCount_;
    wideSum_ += width;
    narrowestWide_ = std::min(narrowestWide_, width);
  } else {
    ++narrowCount_;
    narrowSum_ += width;
    widestNarrow_ = std::max(widestNarrow_, width);
  }
}

std::optional<std::uint32_t> WidthSplit::NarrowRatio(std::uint32_t t) const {
  if (narrowCount_ == 0) return std::nullopt;
  const std::int64_t average = static_cast<std::int64_t>(narrowSum_ / narrowCount_);
  if (average == t) return std::nullopt;
  return static_cast<std::uint32_t>(std::max<std::int64_t>(
      0, (static_cast<std::int64_t>(t) - widestNarrow_) * 100 / (static_cast<std::int64_t>(t) - average)));
}

std::optional<std::uint32_t> WidthSplit::WideRatio(std::uint32_t t) const {
  if (wideCount_ == 0) return std::nullopt;
  const std::int64_t average = static_cast<std::int64_t>(wideSum_ / wideCount_);
  if (average == t) return std::nullopt;
  return static_cast<std::uint32_t>(std::max<std::int64_t>(
      0, (static_cast<std::int64_t>(narrowestWide_) - t) * 100 / (average - static_cast<std::int64_t>(t))));
}

std::uint8_t FullAsciiByte(Shift shift, std::uint8_t letterValue) {
  switch (shift) {
    case Shift::kDollar: return static_cast<std::uint8_t>(letterValue - 9);   // A-Z: 1-26
    case Shift::kSlash: return static_cast<std::uint8_t>(letterValue + 23);   // A-Z: "!" to ":"
    case Shift::kPlus: return static_cast<std::uint8_t>(letterValue + 87);    // A-Z: "a" to "z"
    case Shift::kPercent: return kFullAsciiPercentTable[letterValue - 10];
  }
  return 0;
}

bool Mod10Weight3Passes(const std::uint8_t* digits, std::size_t n) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += digits[n - 1 - i] * (i % 2 == 0 ? 1u : 3u);
  return sum % 10 == 0;
}

}  // namespace kiv::lzr::linear
