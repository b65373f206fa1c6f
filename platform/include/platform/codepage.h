// "ANSI" text: the machine's code page (932 by default, see machine.h).
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace kiv::codepage {

// The code page of this process's machine.
win::UINT Ansi();

// Conversions in a given code page (932, 1252 and 65001 at least), as MultiByteToWideChar and
// WideCharToMultiByte do them: an unmappable character becomes '?' towards ANSI (the default
// char) and an invalid byte sequence U+30FB / U+FFFD towards UTF-16 as Windows does for that
// code page. *lossy (if given) reports whether any replacement happened.
std::u16string ToUtf16(std::string_view ansi, win::UINT cp, bool* lossy = nullptr);
std::string FromUtf16(std::u16string_view text, win::UINT cp, bool* lossy = nullptr);

inline std::u16string AnsiToUtf16(std::string_view s, bool* lossy = nullptr) { return ToUtf16(s, Ansi(), lossy); }
inline std::string Utf16ToAnsi(std::u16string_view s, bool* lossy = nullptr) { return FromUtf16(s, Ansi(), lossy); }

}  // namespace kiv::codepage
