// Values of the design INI, the generator's input: the global sections DIR, FILE and MODE and
// the sheet sections, read through the common library's settings reader (names without
// regard to case, values trimmed and unquoted). The file is read once per run (the run never
// writes these sections); a value cut at its limit leaves a trace line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::gene {

// Longest values taken, in characters.
inline constexpr std::size_t kSheetValueLimit = 8191;
inline constexpr std::size_t kPathValueLimit = 4095;
inline constexpr std::size_t kShortValueLimit = 259;

// One value of up to limit characters, or defaultText when the key is missing. A value on a
// line longer than the reader's line piece is read whole up to the limit.
std::u16string ReadDesignValue(const std::u16string& designIni, std::u16string_view section,
                               std::u16string_view key, std::size_t limit,
                               std::u16string_view defaultText = u"");
// The value's leading decimal number, or defaultValue when the key is missing.
std::int32_t ReadDesignLong(const std::u16string& designIni, std::u16string_view section,
                            std::u16string_view key, std::int32_t defaultValue);

// The design INI of the run state.
std::u16string KivGene_GetDBBook();
std::u16string KivGene_GetMTBook();
std::u16string KivGene_GetFileType();
std::u16string KivGene_GetOutputMode();
std::u16string KivGene_GetLookupMode();
std::u16string KivGene_GetSheetColor(std::u16string_view section);
std::u16string KivGene_GetFontColor(std::u16string_view section);

}  // namespace kiv::gene
