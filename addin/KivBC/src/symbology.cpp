/*
 * Finds the table row for a symbology name and encodes data by that row. The number from
 * FindSymbology goes to EncodeSymbology, which tests length and characters before the row's
 * encoder runs, so encoders see only characters their row takes. The width-list row has no
 * encoder; its data is parsed directly into widths.
 */
#include "symbology.h"

#include <array>
#include <string_view>

#include "row_encoders.h"
#include "width_list.h"

namespace kiv::kivbc {
namespace {

enum class Characters { WidthList, Printable, Digits, Code39, Codabar };

// encode is null only for the width-list row, which EncodeSymbology handles before it would call
// it.
struct Row {
  int id;
  std::u16string_view name;
  Characters characters;
  RowEncoder encode;
};

constexpr std::array<Row, 17> kRows = {{
    {0, u"理論値", Characters::WidthList, nullptr},
    {1, u"Code128 CD", Characters::Printable, EncodeCode128Variant0},
    {2, u"Code128-2 CD", Characters::Printable, EncodeCode128Variant1},
    {3, u"Code39", Characters::Code39, EncodeCode39},
    {4, u"EAN8", Characters::Digits, EncodeEan8},
    {5, u"EAN13", Characters::Digits, EncodeEan13},
    {6, u"UPC-A", Characters::Digits, EncodeUpcA},
    {7, u"UPC-E", Characters::Digits, EncodeUpcE},
    {8, u"ITF", Characters::Digits, EncodeItf},
    {9, u"Codabar", Characters::Codabar, EncodeCodabar},
    {10, u"MSI", Characters::Digits, EncodeMsi},
    {11, u"MSI CD", Characters::Digits, EncodeMsiWithCheck},
    {12, u"Code93", Characters::Code39, EncodeCode93},
    {13, u"Code93 CD", Characters::Code39, EncodeCode93WithCheck},
    {14, u"Industrial 2of5", Characters::Digits, EncodeIndustrial25Row},
    {15, u"IATA", Characters::Digits, EncodeIata25Row},
    {16, u"Korean 3of5", Characters::Digits, EncodeKorean35Row},
}};
// FindSymbology returns an id and EncodeSymbology uses it as an index, so a row out of place stops
// the build.
static_assert([] {
  for (std::size_t i = 0; i < kRows.size(); ++i)
    if (kRows[i].id != static_cast<int>(i)) return false;
  return true;
}());

struct Alias {
  std::u16string_view name;
  int id;
};

// These ids refer to kRows but are outside its compile-time check; renumbering a row means
// changing them too.
constexpr std::array<Alias, 14> kAliases = {{
    {u"JAN8", 4},
    {u"JAN8/EAN8", 4},
    {u"JAN/EAN8", 4},
    {u"JAN13", 5},
    {u"JAN13/EAN13", 5},
    {u"JAN/EAN13", 5},
    {u"CODE128", 1},
    {u"CODE128-2", 2},
    {u"MSICD", 11},
    {u"CODE93CD", 13},
    {u"INDUSTRIAL", 14},
    {u"KOREAN35", 16},
    {u"NW-7", 9},
    {u"NW7", 9},
}};

constexpr int kCodabarRow = 9;

// The asterisk is not in the set, so data holding it is refused; EncodeSymbology adds the pair to
// the printed text itself.
constexpr std::string_view kCode39Characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
constexpr std::string_view kCodabarCharacters = "0123456789-$:/.+ABCD";

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

bool ContainsIgnoringAsciiCase(std::u16string_view text, std::u16string_view part) {
  // Adding to at, rather than subtracting the sizes, avoids unsigned wrap-around when part is
  // longer than text.
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
    if (EqualsIgnoringAsciiCase(text.substr(at, part.size()), part)) return true;
  return false;
}

bool Takes(Characters characters, char c) {
  switch (characters) {
    case Characters::WidthList: return true;
    // Bytes above 126 fail whether char is signed or not.
    case Characters::Printable: return c >= 32 && c <= 126;
    case Characters::Digits: return c >= '0' && c <= '9';
    case Characters::Code39: return kCode39Characters.find(c) != std::string_view::npos;
    case Characters::Codabar: return kCodabarCharacters.find(c) != std::string_view::npos;
  }
  return false;
}

Widths WidthsOf(const WidthDigits& digits) {
  Widths widths;
  widths.reserve(digits.size());
  for (char c : digits) widths.push_back(static_cast<std::uint8_t>(c - '0'));
  return widths;
}

}  // namespace

int FindSymbology(std::u16string_view name) {
  for (const Row& row : kRows)
    if (EqualsIgnoringAsciiCase(name, row.name)) return row.id;
  for (const Alias& alias : kAliases)
    if (EqualsIgnoringAsciiCase(name, alias.name)) return alias.id;
  // Tried last, so exact names and aliases win; "Codabar (NW-7)" is caught here.
  if (ContainsIgnoringAsciiCase(name, u"nw-7") || ContainsIgnoringAsciiCase(name, u"codabar")) return kCodabarRow;
  return -1;
}

std::optional<Encoding> EncodeSymbology(int row, std::string_view data) {
  // The range test also refuses the -1 of an unknown name, before the row is used as an index.
  if (row < 0 || row >= static_cast<int>(kRows.size()) || data.size() > kMaxDataLength) return std::nullopt;
  Encoding encoding;
  if (row == kWidthListRow) {
    auto widths = ParseWidthList(data);
    if (!widths) return std::nullopt;
    encoding.widths = std::move(*widths);
  } else {
    const Row& r = kRows[static_cast<std::size_t>(row)];
    for (char c : data)
      if (!Takes(r.characters, c)) return std::nullopt;
    auto symbol = r.encode(data);
    if (!symbol) return std::nullopt;
    encoding.widths = WidthsOf(symbol->widths);
    // The encoder's text wins, as with EAN8, where "1234567" prints as "12345670". Otherwise
    // Code39 "AB1" prints as "*AB1*", and other rows print the data unchanged.
    if (!symbol->text.empty())
      encoding.text = std::move(symbol->text);
    else if (row == kCode39Row)
      encoding.text = "*" + std::string(data) + "*";
    else
      encoding.text = data;
  }
  // A width list such as "0" parses to an empty list, not to a failure, and is refused here.
  if (encoding.widths.empty()) return std::nullopt;
  return encoding;
}

}  // namespace kiv::kivbc
