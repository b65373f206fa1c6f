// The library's own settings-file reader (every program, PC and terminal, reads its settings
// through it). It bears the platform's name but not its argument order: the buffer is the
// third argument, the default the fifth, and the result is 1 (found) or 0 (default). It lives
// in kiv::cmn so that overload resolution can never mix it up with win::GetPrivateProfileStringW.
//
// Files: FF FE starts UTF-16LE text, anything else is 8-bit text of the ANSI code page. A line
// ends at LF or its last CR; a line longer than 4095 characters is read up to there and the
// rest of it never starts a section or key. A header "[name]" selects a section only when it
// is exactly that (case ignored, nothing around it); a key line is key=value inside it; the
// first matching key line in file order wins. Key and value are trimmed of white space, and
// one pair of double quotes around the value removed. No comment syntax.
#pragma once

#include <cstdint>

namespace kiv::cmn {

// Copies the value, or the default when the file, section or key is missing, into out: at
// most size - 1 characters and a terminator (nothing when size < 1). 1 when found, else 0.
int GetPrivateProfileStringW(const char16_t* section, const char16_t* key, char16_t* out,
                             std::int32_t size, const char16_t* defaultText, const char16_t* file);

// The same for files whose values may be longer than a line piece (the generator's design
// INI): every line is read whole, up to the value limit size - 1 plus 4095 characters for the
// key part in front of it, so a value of up to size - 1 characters is never cut by the piece
// length.
int GetPrivateProfileStringWholeW(const char16_t* section, const char16_t* key, char16_t* out, std::int32_t size,
                                  const char16_t* defaultText, const char16_t* file);

// The terminal sources call the reader by this name.
inline int GetPrivateProfileString(const char16_t* section, const char16_t* key, char16_t* out,
                                   std::int32_t size, const char16_t* defaultText, const char16_t* file) {
  return GetPrivateProfileStringW(section, key, out, size, defaultText, file);
}

// The value's leading decimal integer (white space and sign allowed; no digits give 0), or the
// default when the key or file is missing.
std::int32_t GetPrivateProfileLong(const char16_t* section, const char16_t* key,
                                   std::int32_t defaultValue, const char16_t* file);

// Writes value as decimal text: through the platform's profile writer on the PC, through the
// library's own writer on the terminal. Non-zero on success.
int WritePrivateProfileLong(const char16_t* section, const char16_t* key, std::int32_t value,
                            const char16_t* file);

}  // namespace kiv::cmn
