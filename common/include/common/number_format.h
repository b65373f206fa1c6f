// Number texts for display: thousands separators, leading zeros added or cut.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::cmn {

// Formats a plain number (optional leading minus, digits, at most one point) with the given
// decimals (rounded half away from zero on the decimal digits), a leading zero before the
// point, groups of three digits joined by "," and "." as point. A result that rounds to zero
// carries no minus sign. Null or empty number: out empty, 1. Not a plain number, or a result
// longer than 1023 characters: 0 and out unchanged.
int KivFormat_Comma(std::u16string& out, const char16_t* number, std::uint32_t decimals);

// The text right-aligned in width characters, filled on the left with zeros; a text at least
// as long is stored unchanged. A negative width, or one above 65535 (wider than any field),
// returns 0 and leaves out unchanged.
int KivFormat_ZeroPad(std::u16string& out, std::u16string_view text, std::int32_t width);

// Cuts leading zeros (never the last character, never a zero before a point), then, when
// minimumDecimals > 0, appends a point if there is none and zeros up to that many decimals.
// Signs are not recognised. 1; 0 (out unchanged) for more than 65535 decimals.
int KivFormat_ZeroCut(std::u16string& out, std::u16string_view number, std::int32_t minimumDecimals);

}  // namespace kiv::cmn
