// UTF-16 system text: conversion at the edges, character classes, 32-bit number parsing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace kiv::text {

// Ill-formed input becomes U+FFFD; never throws.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

// The one white-space set of the system (see text.cpp for the members and why).
bool IsSpace(char16_t c);

// wcstol with Windows' 32-bit long: optional white space and sign, base 0/8/10/16 rules,
// saturates at INT32_MIN/INT32_MAX. *end receives the count of units consumed (0 when no
// digits were read).
std::int32_t ParseLong(std::u16string_view s, std::size_t* end = nullptr, int base = 10);
std::uint32_t ParseULong(std::u16string_view s, std::size_t* end = nullptr, int base = 10);

// Case-insensitive comparison and upper-casing as the system does it for names (ASCII and
// the full-width/Latin letters that Windows' CompareString folds; see text.cpp).
int CompareNoCase(std::u16string_view a, std::u16string_view b);
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
std::u16string ToUpper(std::u16string_view s);
std::u16string ToLower(std::u16string_view s);

}  // namespace kiv::text
