// printf-style formatting of UTF-16 text as the system's wide printf functions do it (MSVC):
//   %s %c      wide (const char16_t*, char16_t passed as int); %hs %hc narrow
//   %S %C      narrow (const char*, char), read in the ANSI code page; %ls %lc wide
//   d i u o x X   int; h short, hh char, l I32 32-bit (Windows long), ll I64 j 64-bit, z t I size_t
//   e E f F g G a A   double (also with L: MSVC's long double is double); two-digit exponents,
//              "inf", "nan", "-nan(ind)"; %a with 13 hex digits unless a precision is given
//   p          a 32-bit value (handles) as 8 upper-case hex digits
//   flags -+ #0 (0 also pads %s and %c with zeros), width and precision, both may be *
// A null string prints "(null)". %n is refused: it prints nothing and writes nothing. An
// unknown conversion is copied to the output as written.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace kiv::text {

std::u16string Format(const char16_t* fmt, ...);
std::u16string FormatV(const char16_t* fmt, va_list ap);

// Bounded form of _vsnwprintf: never writes past cap units and, unlike _vsnwprintf, always
// terminates the text when cap > 0. Returns the count of units written without the terminator,
// or -1 when the text and its terminator did not fit (the buffer then holds the text cut to
// cap - 1 units).
int FormatInto(char16_t* buf, std::size_t cap, const char16_t* fmt, ...);
int FormatIntoV(char16_t* buf, std::size_t cap, const char16_t* fmt, va_list ap);

}  // namespace kiv::text
