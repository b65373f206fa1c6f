#include "gnu_barcode.h"

#include <barcode.h>

#include <memory>
#include <string>

namespace kiv::kivbc {
namespace {

struct ItemDeleter {
  void operator()(Barcode_Item* item) const { Barcode_Delete(item); }
};

// GNU barcode writes the elements as digits after a first one that is not drawn (a zero-width
// space, or a quiet zone for EAN/UPC), and writes bars that stand taller (EAN/UPC guards and
// Code 39's start and stop) as the letters 'a'..'i' for widths 1..9. Here every element becomes
// a digit, so that bars and spaces simply alternate.
std::optional<WidthDigits> ElementsOf(std::string_view partial) {
  if (partial.size() < 2) return std::nullopt;
  WidthDigits widths;
  widths.reserve(partial.size() - 1);
  for (char c : partial.substr(1)) {
    if (c >= '1' && c <= '9')
      widths += c;
    else if (c >= 'a' && c <= 'i')
      widths += static_cast<char>('1' + (c - 'a'));
    else
      return std::nullopt;  // a zero width or an add-on part: not a symbol of this library
  }
  return widths;
}

// textinfo is "position:size:character" entries separated by blanks.
std::string PrintedOf(const char* textinfo) {
  std::string printed;
  if (textinfo == nullptr) return printed;
  const std::string_view info(textinfo);
  for (std::size_t at = 0; at < info.size();) {
    std::size_t end = info.find(' ', at);
    if (end == std::string_view::npos) end = info.size();
    const std::string_view entry = info.substr(at, end - at);
    const std::size_t colon = entry.rfind(':');
    if (colon != std::string_view::npos && colon + 2 == entry.size()) printed += entry.back();
    at = end + 1;
  }
  return printed;
}

}  // namespace

std::optional<GnuSymbol> EncodeWithGnuBarcode(int flags, std::string_view data) {
  std::string text(data);
  std::unique_ptr<Barcode_Item, ItemDeleter> item(Barcode_Create(text.data()));
  if (!item || Barcode_Encode(item.get(), flags) != 0 || item->partial == nullptr) return std::nullopt;
  auto widths = ElementsOf(item->partial);
  if (!widths) return std::nullopt;
  return GnuSymbol{std::move(*widths), PrintedOf(item->textinfo)};
}

}  // namespace kiv::kivbc
