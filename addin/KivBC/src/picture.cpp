/*
 * Turns a symbol's element widths into a drawing list. Both pictures get their bars from the same
 * helper, which walks the widths from the left margin; the label adds bands above and below for
 * text. Coordinates are computed in 64 bits and narrowed only after a range check, so an oversized
 * symbol gives no picture instead of wrapped numbers.
 */
#include "picture.h"

#include <limits>
#include <numeric>

namespace kiv::kivbc {
namespace {

constexpr std::int64_t kBarsOnlyMargin = 100;  // 1 mm

bool Fits(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// The 64-bit start value sets the type of the whole sum.
std::int64_t Modules(const Widths& widths) { return std::accumulate(widths.begin(), widths.end(), std::int64_t{0}); }

// The bars of the widths from x = margin, each from top to bottom; nothing when a coordinate
// would not fit.
std::optional<std::vector<Box>> Bars(const Widths& widths, std::int64_t margin, std::int64_t module, std::int64_t top,
                                     std::int64_t bottom) {
  // Widths are unsigned, so x moves in one direction and testing the far edge covers the edges
  // between.
  if (!Fits(margin + Modules(widths) * module) || !Fits(top) || !Fits(bottom)) return std::nullopt;
  std::vector<Box> bars;
  bars.reserve(widths.size() / 2 + 1);
  std::int64_t x = margin;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const std::int64_t next = x + widths[i] * module;
    // Even elements are bars, odd ones only advance x: widths 2,1,1 with module 30 and margin 100
    // give bars 100 to 160 and 190 to 220.
    if (i % 2 == 0)
      bars.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(top), static_cast<std::int32_t>(next),
                      static_cast<std::int32_t>(bottom)});
    x = next;
  }
  return bars;
}

}  // namespace

std::optional<Picture> BarsPicture(const Widths& widths, std::int32_t moduleWidth, std::int32_t barHeight) {
  const std::int64_t width = 2 * kBarsOnlyMargin + Modules(widths) * moduleWidth;
  auto bars = Bars(widths, kBarsOnlyMargin, moduleWidth, 0, barHeight);
  // Bars has not seen the right margin, so the full width needs its own test.
  if (!bars || !Fits(width)) return std::nullopt;
  return Picture{static_cast<std::int32_t>(width), barHeight, std::move(*bars), {}};
}

std::optional<Picture> LabelPicture(const Widths& widths, const LabelLayout& layout, const std::u16string& title,
                                    const std::optional<Font>& titleFont, const std::u16string& codeText,
                                    const std::optional<Font>& codeFont) {
  const std::int64_t margin = layout.quietMargin;
  const std::int64_t barsWidth = Modules(widths) * layout.moduleWidth;
  const std::int64_t width = 2 * margin + barsWidth;
  const std::int64_t barsTop = layout.titleHeight;
  const std::int64_t barsBottom = barsTop + layout.barHeight;
  const std::int64_t height = barsBottom + layout.codeTextHeight;
  auto bars = Bars(widths, margin, layout.moduleWidth, barsTop, barsBottom);
  if (!bars || !Fits(width) || !Fits(height)) return std::nullopt;

  Picture picture{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), std::move(*bars), {}};
  const auto left = static_cast<std::int32_t>(margin);
  const auto right = static_cast<std::int32_t>(margin + barsWidth);
  // An empty title adds no text line, but barsTop still leaves titleHeight free above the bars.
  if (!title.empty()) picture.texts.push_back({{left, 0, right, static_cast<std::int32_t>(barsTop)}, title, titleFont});
  if (!codeText.empty())
    picture.texts.push_back(
        {{left, static_cast<std::int32_t>(barsBottom), right, picture.height}, codeText, codeFont});
  return picture;
}

std::string SpaceOutText(std::string_view text) {
  std::string spaced;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) spaced += ' ';
    spaced += text[i];
  }
  return spaced;
}

}  // namespace kiv::kivbc
