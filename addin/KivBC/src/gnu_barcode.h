// Symbols made by GNU barcode's libbarcode, read back as element widths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "widths.h"

namespace kiv::kivbc {

struct GnuSymbol {
  WidthDigits widths;
  // The characters GNU barcode prints under the bars, in order (the EAN/UPC digits, check
  // digit included).
  std::string printed;
};

// flags: a BARCODE_ encoding with its option flags. Nothing when GNU barcode refuses the data or
// writes an element this library cannot draw.
std::optional<GnuSymbol> EncodeWithGnuBarcode(int flags, std::string_view data);

}  // namespace kiv::kivbc
