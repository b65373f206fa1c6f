// Raw line pieces as the standard line readers take them, shared by the line readers and the
// settings reader (which needs to know whether a piece ended its line).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace kiv::cmn::detail {

// Reads at most capacity units up to and including a line feed; returns the number read
// (0 at the end of the file or on an error). A UTF-16 file's odd last byte is not a unit.
std::size_t ReadWidePiece(std::FILE* file, char16_t* buffer, std::size_t capacity);
std::size_t ReadNarrowPiece(std::FILE* file, char* buffer, std::size_t capacity);

// The line text of a piece: up to its first NUL, then cut at its last LF and then at its last CR.
template <class Char>
std::basic_string_view<Char> LineText(const Char* piece, std::size_t count) {
  std::basic_string_view<Char> line(piece, count);
  line = line.substr(0, line.find(Char(0)));
  const std::size_t lf = line.rfind(Char('\n'));
  if (lf != line.npos) line = line.substr(0, lf);
  const std::size_t cr = line.rfind(Char('\r'));
  if (cr != line.npos) line = line.substr(0, cr);
  return line;
}

}  // namespace kiv::cmn::detail
