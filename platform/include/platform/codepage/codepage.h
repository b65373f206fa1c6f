// "ANSI" text: the machine's code page (932 by default, see machine.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace win {
inline constexpr UINT CP_ACP = 0;         // the machine's ANSI code page
inline constexpr UINT CP_THREAD_ACP = 3;  // the same here: threads have no code page of their own
inline constexpr UINT CP_UTF8 = 65001;
}  // namespace win

namespace kiv::codepage {

// The code page of this process's machine, unless UseAnsi has set another.
win::UINT Ansi();

// For tools and tests: makes Ansi() return cp instead of the machine's setting; 0 returns to
// the machine's setting.
void UseAnsi(win::UINT cp);

// True for the code pages converted here: 932, 1252, 65001 (and CP_ACP, CP_THREAD_ACP when
// the machine's code page is one of them).
bool IsSupported(win::UINT cp);

// True when b starts a two-byte character in cp (IsDBCSLeadByteEx).
bool IsLeadByte(std::uint8_t b, win::UINT cp);

// Conversions in a given code page, as MultiByteToWideChar and WideCharToMultiByte do them
// without best-fit mapping. Towards ANSI an unmappable character (a surrogate pair counts as
// one) becomes '?'. Towards UTF-16 an invalid byte sequence becomes U+30FB in 932 (the code
// page's default character, as Windows gives it) and U+FFFD in 65001; 1252 maps every byte.
// In an unsupported code page only ASCII converts. *lossy (if given) reports whether any
// replacement happened.
std::u16string ToUtf16(std::string_view ansi, win::UINT cp, bool* lossy = nullptr);
std::string FromUtf16(std::u16string_view text, win::UINT cp, bool* lossy = nullptr);

inline std::u16string AnsiToUtf16(std::string_view s, bool* lossy = nullptr) { return ToUtf16(s, Ansi(), lossy); }
inline std::string Utf16ToAnsi(std::u16string_view s, bool* lossy = nullptr) { return FromUtf16(s, Ansi(), lossy); }

}  // namespace kiv::codepage
