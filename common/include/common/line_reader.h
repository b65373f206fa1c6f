// Line readers for text files opened in binary mode: one line at a time, without its line end.
#pragma once

#include <cstdio>

namespace kiv::cmn {

// Read one line of UTF-16LE text (two bytes a unit): at most size - 1 units, up to and
// including a line feed. Then the last LF in the buffer and after that the last CR become the
// end of text. Returns buffer, or null at the end of the file, on a read error, or when size
// leaves no room for a unit.
char16_t* _fgettsex(char16_t* buffer, int size, std::FILE* file);

// The same for 8-bit text (size in bytes).
char* fgetsex(char* buffer, int size, std::FILE* file);

}  // namespace kiv::cmn
