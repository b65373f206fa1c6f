// Prefix and suffix comparisons of UTF-16 texts, as the system's callers test names and file
// extensions with them.
#pragma once

namespace kiv::cmn {

// All four give -1 when either argument is null, 1 when the text is shorter than the prefix or
// suffix, and 0 when the text starts (ends) with it; an empty prefix or suffix always gives 0.

// Otherwise the ordinal comparison of the text's first characters with the prefix (-1 or 1).
int _tcslcmp(const char16_t* text, const char16_t* prefix);
// The same ignoring letter case.
int _tcslicmp(const char16_t* text, const char16_t* prefix);
// Otherwise, at the first differing character of the tail, -1 when the text's is smaller, else 1.
int _tcsrcmp(const char16_t* text, const char16_t* suffix);
// The same ignoring letter case.
int _tcsricmp(const char16_t* text, const char16_t* suffix);

}  // namespace kiv::cmn
