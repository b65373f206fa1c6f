// Comma items of INI values and the white-space trimming the readers apply.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::app {

// Without the platform's white space at both ends.
std::u16string_view TrimSpace(std::u16string_view text);

// Every item between separators, empty ones included; an empty text has one empty item.
std::vector<std::u16string> SplitItems(std::u16string_view text, char16_t separator = u',');

// The item at index, empty when there is none.
std::u16string_view ItemOf(const std::vector<std::u16string>& items, std::size_t index);

// The items up to the first empty one (list values: "1,2,,3" gives 1 and 2).
std::vector<std::u16string> LeadingItems(std::u16string_view text);

// The standard floating-point conversion of a text (leading white space and a sign allowed,
// digits up to the first other character); 0 when there is no number.
double ParseDouble(std::u16string_view text);

// Message texts write a line break as the four characters \r\n: each becomes CR LF.
std::u16string ExpandLineBreaks(std::u16string text);

// Fields are kept in buffers of 260 characters: no field value is longer than this.
inline constexpr std::int32_t kFieldCharacters = 259;

// A width, length or count that comes from a field value or an INI value, bounded by the
// field's buffer: a padding rule must never ask for more than a field can hold.
inline std::int32_t FieldBounded(std::int32_t width) { return std::min(width, kFieldCharacters); }

// A name of the INI files and the number it stands for.
struct NamedCode {
  std::u16string_view name;
  int code;
};

// The code of name (compared exactly), or otherwise.
template <std::size_t N>
int CodeOfName(const std::array<NamedCode, N>& table, std::u16string_view name, int otherwise) {
  for (const NamedCode& entry : table) {
    if (entry.name == name) return entry.code;
  }
  return otherwise;
}

}  // namespace kiv::app
