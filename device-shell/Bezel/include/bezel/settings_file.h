// Bezel.ini, read and written by the status bar's own functions.
//
// Reader: FF FE starts UTF-16LE text, anything else is 8-bit text of the ANSI code page. A line
// ends at LF or its last CR; lines are taken 1023 characters at a time and the rest of a longer
// line never starts a section or key. A header "[name]" selects a section when it is exactly
// that (case ignored); in it the first key line whose key, trimmed, matches (case ignored) wins.
// The value is everything after the equals sign, neither trimmed nor unquoted.
//
// Writer: replaces the lines "key=..." (exact case, no blanks) of the section "[section]" (exact
// case) and writes the file anew as UTF-16LE with CR LF, every other line as it was, through a
// temporary file renamed over the old one. It never adds a section or key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// 1 with the value in out (at most size - 1 characters and a terminator); 0 with the default
// there when the file, section or key is missing.
int Bezel_GetProfileString(const char16_t* section, const char16_t* key, char16_t* out, std::int32_t size,
                           const char16_t* defaultText, const char16_t* file);
// The value's leading decimal integer (white space and a sign allowed, no digits give 0), or the
// default when the key is missing.
std::int32_t Bezel_GetProfileLong(const char16_t* section, const char16_t* key, std::int32_t defaultValue,
                                  const char16_t* file);
// 1 when the key's line was replaced and the file renamed into place; 0 when the file is missing,
// read-only or cannot be replaced, the key is not in it, or a text holds a line break.
int Bezel_WriteProfileString(const char16_t* section, const char16_t* key, const char16_t* value,
                             const char16_t* file);

namespace bezel::detail {

// The file's text: after FF FE as stored, otherwise the ANSI code page line by line.
std::u16string FileText(std::string_view bytes);
// Lines without their LF; a final LF starts no line.
std::vector<std::u16string_view> Lines(std::u16string_view text);

// The reader's scan of a file's bytes: the value, or none.
std::optional<std::u16string> FindSetting(std::string_view bytes, std::u16string_view section,
                                          std::u16string_view key);
// The writer's new file bytes, or none when no line holds the key.
std::optional<std::string> RewriteSetting(std::string_view bytes, std::u16string_view section,
                                          std::u16string_view key, std::u16string_view value);

}  // namespace bezel::detail
