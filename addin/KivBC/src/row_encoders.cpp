#include "row_encoders.h"

#include <barcode.h>

#include "code128.h"
#include "gnu_barcode.h"
#include "korean35.h"
#include "two_of_five.h"

namespace kiv::kivbc {
namespace {

std::optional<EncodedSymbol> Gnu(int flags, std::string_view data) {
  auto symbol = EncodeWithGnuBarcode(flags, data);
  if (!symbol) return std::nullopt;
  return EncodedSymbol{std::move(symbol->widths), {}};
}

// EAN/UPC data is the symbol's digits without the check digit (GNU barcode adds it), left-padded
// with zeros; one more digit is taken as a check digit and recomputed. Longer data is refused:
// cutting it would draw another number. The text is every digit of the symbol as printed.
std::optional<EncodedSymbol> EanUpc(std::string_view data, std::size_t digits, int flags, std::string_view printedPrefix,
                                    std::size_t printedLength) {
  if (data.size() > digits + 1) return std::nullopt;
  const std::string prepared =
      data.size() >= digits ? std::string(data.substr(0, digits)) : std::string(digits - data.size(), '0') + std::string(data);
  auto symbol = EncodeWithGnuBarcode(flags, prepared);
  if (!symbol) return std::nullopt;
  std::string printed = std::string(printedPrefix) + symbol->printed;
  if (printed.size() != printedLength) return std::nullopt;
  return EncodedSymbol{std::move(symbol->widths), std::move(printed)};
}

bool IsCodabarStartStop(char c) { return c >= 'A' && c <= 'D'; }

}  // namespace

std::optional<EncodedSymbol> EncodeCode128Variant0(std::string_view data) {
  return EncodedSymbol{EncodeCode128(data, 0), {}};
}
std::optional<EncodedSymbol> EncodeCode128Variant1(std::string_view data) {
  return EncodedSymbol{EncodeCode128(data, 1), {}};
}

std::optional<EncodedSymbol> EncodeCode39(std::string_view data) { return Gnu(BARCODE_39 | BARCODE_NO_CHECKSUM, data); }

std::optional<EncodedSymbol> EncodeEan8(std::string_view data) { return EanUpc(data, 7, BARCODE_EAN, "", 8); }
std::optional<EncodedSymbol> EncodeEan13(std::string_view data) { return EanUpc(data, 12, BARCODE_EAN, "", 13); }
// UPC-A prints as the EAN-13 it is: number system 0 first.
std::optional<EncodedSymbol> EncodeUpcA(std::string_view data) { return EanUpc(data, 11, BARCODE_UPC, "0", 13); }
std::optional<EncodedSymbol> EncodeUpcE(std::string_view data) { return EanUpc(data, 6, BARCODE_UPC, "", 8); }

// Interleaved 2 of 5 encodes digits in pairs; an odd count gets a leading zero, which the text
// shows so that it says what the symbol holds.
std::optional<EncodedSymbol> EncodeItf(std::string_view data) {
  const std::string even = data.size() % 2 == 1 ? "0" + std::string(data) : std::string(data);
  auto symbol = Gnu(BARCODE_I25 | BARCODE_NO_CHECKSUM, even);
  if (symbol) symbol->text = even;
  return symbol;
}

// Start and stop letters come in pairs: GNU barcode draws data that starts with one but does
// not end with one without any stop character, a symbol no reader takes.
std::optional<EncodedSymbol> EncodeCodabar(std::string_view data) {
  if (!data.empty() && IsCodabarStartStop(data.front()) && (data.size() < 2 || !IsCodabarStartStop(data.back())))
    return std::nullopt;
  return Gnu(BARCODE_CBR | BARCODE_NO_CHECKSUM, data);
}

std::optional<EncodedSymbol> EncodeMsi(std::string_view data) { return Gnu(BARCODE_MSI | BARCODE_NO_CHECKSUM, data); }
std::optional<EncodedSymbol> EncodeMsiWithCheck(std::string_view data) { return Gnu(BARCODE_MSI, data); }
std::optional<EncodedSymbol> EncodeCode93(std::string_view data) { return Gnu(BARCODE_93 | BARCODE_NO_CHECKSUM, data); }
std::optional<EncodedSymbol> EncodeCode93WithCheck(std::string_view data) { return Gnu(BARCODE_93, data); }

std::optional<EncodedSymbol> EncodeIndustrial25Row(std::string_view data) {
  return EncodedSymbol{EncodeIndustrial25(data), {}};
}
std::optional<EncodedSymbol> EncodeIata25Row(std::string_view data) { return EncodedSymbol{EncodeIata25(data), {}}; }
std::optional<EncodedSymbol> EncodeKorean35Row(std::string_view data) {
  auto widths = EncodeKorean35(data);
  if (!widths) return std::nullopt;
  return EncodedSymbol{std::move(*widths), {}};
}

}  // namespace kiv::kivbc
