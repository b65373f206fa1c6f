// Symbols from real encoders as module widths, from the first bar to the last (add-on
// included): GNU barcode (libbarcode, GPL-3: linked by this generator only) and zint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiv::lzr::corpus {

enum class EanKind { kEan13, kUpcA, kEan8, kUpcE };

struct EanSymbol {
  EanKind kind;
  std::string digits;  // without the check digit: 12, 11, 7, or 7 ("0" + six) for UPC-E
  std::string addon;   // "", 2 or 5 digits
};

struct Encoded {
  std::vector<std::uint32_t> modules;
  std::string text;  // the digits the encoder printed, check digit included, add-on after a space
};

std::optional<Encoded> EncodeGnu(const EanSymbol& s);
std::optional<Encoded> EncodeZint(const EanSymbol& s);

}  // namespace kiv::lzr::corpus
