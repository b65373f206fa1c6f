// The working state that all EAN/UPC decoders share within one request.
#pragma once

#include <array>
#include <cstdint>

#include "types.h"

namespace kiv::lzr::ean {

enum Kind : std::int8_t { kEan13 = 0, kEan8 = 1, kUpcE = 2 };

struct EanState {
  std::int8_t kind = kEan13;
  std::uint8_t attempt = 0;              // start shift of the entry, 0-2
  const Element* attemptStart = nullptr;  // entry's start + 2 x attempt
  const Element* position = nullptr;
  std::uint16_t reversed = 0;             // 1: read from the other side
  std::int8_t spreadClass = 0;            // -2 to 2
  std::uint8_t retry = 0;
  std::uint64_t previousWidth = 0;        // width of the last character, 0 = none
  std::uint64_t module = 0;               // module of the last character, in 1/kExact counts
  std::uint8_t leftParity = 0;
  std::uint8_t rightParity = 0;
  std::array<std::uint8_t, 6> leftDigits{};
  std::array<std::uint8_t, 6> rightDigits{};
  const Element* addonAnchor = nullptr;   // the main symbol's last bar in array order
  std::array<std::uint8_t, 5> addonDigits{};
  std::uint8_t addonParity = 0;

  // The read of the last decoder: digit values (symbol, then add-on) and the result code.
  struct Read {
    std::array<std::uint8_t, 18> digits{};
    std::uint8_t count = 0;
    std::int16_t code = 0;
  } read;
};

}  // namespace kiv::lzr::ean
