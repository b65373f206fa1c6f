// Version texts the installers compare: the cabinet version in a file name ("Name.123.CAB"),
// product versions ("1.2.0.0") and service-pack versions ("1.01").
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::setup {

// The text between the first and the second '.' of a file name ("" without a '.').
std::u16string_view CabinetVersionText(std::u16string_view name);

// The cabinet version of a file name: the version text as a whole-text integer, 0 when the
// name has no '.'. None when the text is no integer ("Lib.CAB": "CAB").
std::optional<std::int32_t> CabinetVersion(std::u16string_view name);

// The pattern of a cabinet's other versions: the name up to its first '.', then ".*.CAB".
std::u16string CabinetVersionPattern(std::u16string_view name);

// Product versions: each text is cut at blanks, commas and points (empty pieces skipped) into
// up to four parts, missing parts 0, each the leading digits of its piece as an unsigned 32-bit
// number (saturating). The parts are compared in order; every part counts whole, so "1.65536"
// is above "1.1" (a 16-bit part would wrap it to "1.0"). Result -1, 0 or 1 as a against b.
int CompareVersion(std::u16string_view a, std::u16string_view b);

// A service-pack version "major.minor": one to four digits, a point, exactly two digits
// ("1.01" is 101). None for any other text.
std::optional<std::uint32_t> PackVersionNumber(std::u16string_view text);

// Whether a pack of version `pack` replaces what is installed: no recorded version counts as
// older; a recorded text that is no version counts as not older, so a damaged record never
// lets a pack overwrite files of unknown origin. A pack text that is no version is never newer.
bool PackIsNewer(const std::optional<std::u16string>& installed, std::u16string_view pack);

}  // namespace kiv::setup
