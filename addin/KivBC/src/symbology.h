// The symbology table: names and aliases the add-in passes, the characters each symbology
// takes, and the encoding of data into element widths and the text printed under them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "widths.h"

namespace kiv::kivbc {

// The pass-through row: its data is a width list.
inline constexpr int kWidthListRow = 0;
inline constexpr int kCode39Row = 3;
// The data buffer of an encoding, in ANSI characters.
inline constexpr std::size_t kMaxDataLength = 128;

// The row of a name, compared with the row names and then the aliases ignoring ASCII case; a
// name containing "nw-7" or "codabar" is Codabar. -1 when none matches.
int FindSymbology(std::u16string_view name);

struct Encoding {
  Widths widths;      // never empty
  std::string text;   // human-readable, ANSI
};

// data: ANSI. Nothing when the data is longer than kMaxDataLength, holds a character the row
// does not take, or cannot be encoded; or when it would make a symbol without bars.
std::optional<Encoding> EncodeSymbology(int row, std::string_view data);

}  // namespace kiv::kivbc
