// Input checks of entered values: whole-text integers and decimal numbers, allowed character
// sets, and the lengths of a decimal number's parts.
#pragma once

#include <cstdint>
#include <string_view>

namespace kiv::cmn {

// 1 when the whole text is a base-10 integer as kiv::text::ParseLong reads it: optional leading
// white space and sign, then digits. Null and empty texts pass; values out of the 32-bit range
// pass (they saturate).
int KivCheck_Long(const char16_t* text);

// 1 when the whole text is a decimal number: optional leading white space and sign, digits with
// at most one point (at least one digit), an optional exponent "e"/"E" with optional sign and
// digits. Null and empty texts pass. ASCII digits only; no "inf", "nan" or hexadecimal forms.
int KivCheck_Double(const char16_t* text);

// 1 when every character of text occurs in allowed (a surrogate pair as one character); an
// empty allowed set accepts everything, an empty or null text passes.
int KivCheck_Char(const char16_t* text, std::u16string_view allowed);
int KivCheck_Code(const char16_t* text, const char16_t* allowed);

// Splits number at its last point: integer part before it (the whole text without one),
// decimal part after it. A leading minus of the integer part is not counted and sets
// *negative to 1 (never to 0: the caller initialises it). Digits are not validated. Always 1.
int KivCheck_GetDoubleLen(std::u16string_view number, std::uint16_t* integerLength,
                          std::uint16_t* decimalLength, int* negative);

// Takes one UTF-16 unit: out (two units) receives the unit at index and a terminator and index
// grows by one (result 1); past the end (or before the start) out is empty and the result 0.
int CString_GetChar(std::u16string_view text, char16_t* out, std::int32_t& index);

}  // namespace kiv::cmn
