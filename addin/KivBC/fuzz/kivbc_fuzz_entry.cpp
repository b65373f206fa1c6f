#include "kivbc_fuzz_entry.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "picture.h"
#include "symbology.h"
#include "width_list.h"

namespace kiv::kivbc::fuzz {
namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr int kRows = 17;

}  // namespace

int WidthList(const std::uint8_t* data, std::size_t size) {
  const auto widths = ParseWidthList(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!widths) return 0;
  std::string written;
  for (std::uint8_t width : *widths) {
    Require(width >= 1 && width <= kMaxListedWidth);
    written += std::to_string(width) + ",";
  }
  Require(ParseWidthList(written) == widths);
  return 0;
}

int Encoders(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int row = data[0] % kRows;
  const auto encoding = EncodeSymbology(row, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (!encoding) return 0;
  Require(!encoding->widths.empty());
  const unsigned widest = row == kWidthListRow ? kMaxListedWidth : 9;
  for (std::uint8_t width : encoding->widths) Require(width >= 1 && width <= widest);
  if (row != kWidthListRow) Require(encoding->widths.size() % 2 == 1);

  const LabelLayout layout{30, 200, 300, 1000, 400};
  const auto picture = LabelPicture(encoding->widths, layout, u"", std::nullopt, u"text", std::nullopt);
  Require(picture.has_value());
  Require(picture->bars.size() == (encoding->widths.size() + 1) / 2);
  for (const Box& bar : picture->bars)
    Require(bar.left >= 200 && bar.left < bar.right && bar.right <= picture->width - 200 && bar.top == 300 &&
            bar.bottom == 1300);
  return 0;
}

}  // namespace kiv::kivbc::fuzz
