// UTF-16 system text: conversion at the edges, character classes, 32-bit number parsing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace kiv::text {

// Ill-formed input becomes U+FFFD (one per maximal ill-formed subpart, as Windows and the
// Unicode standard's recommended practice do); never throws. *lossy (if given) reports whether
// any replacement happened.
std::u16string Utf8ToUtf16(std::string_view s, bool* lossy = nullptr);
std::string Utf16ToUtf8(std::u16string_view s, bool* lossy = nullptr);

// The one white-space set of the system (see text.cpp for the members and why).
bool IsSpace(char16_t c);

// wcstol with Windows' 32-bit long: optional white space and sign, base 0/8/10/16 rules (any
// base 2..36), saturates at INT32_MIN/INT32_MAX. *end receives the count of units consumed
// (0 when no digits were read).
std::int32_t ParseLong(std::u16string_view s, std::size_t* end = nullptr, int base = 10);
// wcstoul: as ParseLong, a minus sign negates modulo 2^32, and a magnitude beyond UINT32_MAX
// gives UINT32_MAX.
std::uint32_t ParseULong(std::u16string_view s, std::size_t* end = nullptr, int base = 10);

// Ordinal case-insensitive comparison and case mapping as the system does it for names
// (simple one-to-one mappings of the letters Japanese and Western text can hold; see
// text.cpp). CompareNoCase returns -1, 0 or 1, comparing upper-cased UTF-16 units.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
char16_t ToUpper(char16_t c);
char16_t ToLower(char16_t c);
std::u16string ToUpper(std::u16string_view s);
std::u16string ToLower(std::u16string_view s);

// The longest start of text of at most maxUnits units that does not end inside a surrogate
// pair: what a buffer of maxUnits (plus the terminator) can take without cutting a character.
std::size_t FittingLength(std::u16string_view text, std::size_t maxUnits);
// Copies that start into a buffer of maxCount units with its terminator; the units copied (0
// and nothing written for no buffer).
int CopyFitting(std::u16string_view text, char16_t* buffer, int maxCount);

}  // namespace kiv::text
