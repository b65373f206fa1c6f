// The encoder of each symbology row: the data's preparation and the encoder it goes to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "widths.h"

namespace kiv::kivbc {

struct EncodedSymbol {
  WidthDigits widths;
  // The human-readable text when the encoder decides it (the EAN/UPC digits with their check
  // digit, ITF's digits with the zero that evens them out); empty otherwise.
  std::string text;
};

// data has passed the row's character test. Nothing when the data cannot be encoded.
using RowEncoder = std::optional<EncodedSymbol> (*)(std::string_view data);

std::optional<EncodedSymbol> EncodeCode128Variant0(std::string_view data);
std::optional<EncodedSymbol> EncodeCode128Variant1(std::string_view data);
std::optional<EncodedSymbol> EncodeCode39(std::string_view data);
std::optional<EncodedSymbol> EncodeEan8(std::string_view data);
std::optional<EncodedSymbol> EncodeEan13(std::string_view data);
std::optional<EncodedSymbol> EncodeUpcA(std::string_view data);
std::optional<EncodedSymbol> EncodeUpcE(std::string_view data);
std::optional<EncodedSymbol> EncodeItf(std::string_view data);
std::optional<EncodedSymbol> EncodeCodabar(std::string_view data);
std::optional<EncodedSymbol> EncodeMsi(std::string_view data);
std::optional<EncodedSymbol> EncodeMsiWithCheck(std::string_view data);
std::optional<EncodedSymbol> EncodeCode93(std::string_view data);
std::optional<EncodedSymbol> EncodeCode93WithCheck(std::string_view data);
std::optional<EncodedSymbol> EncodeIndustrial25Row(std::string_view data);
std::optional<EncodedSymbol> EncodeIata25Row(std::string_view data);
std::optional<EncodedSymbol> EncodeKorean35Row(std::string_view data);

}  // namespace kiv::kivbc
