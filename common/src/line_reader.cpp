#include "common/line_reader.h"

#include <string_view>

#include "line_pieces.h"

namespace kiv::cmn {
namespace detail {

// The reader owns its file for the whole read: the unlocked getc spares a lock per byte.
std::size_t ReadWidePiece(std::FILE* file, char16_t* buffer, std::size_t capacity) {
  std::size_t count = 0;
  while (count < capacity) {
    const int low = ::getc_unlocked(file);
    if (low == EOF) break;
    const int high = ::getc_unlocked(file);
    if (high == EOF) break;
    const auto unit = static_cast<char16_t>(low | (high << 8));
    buffer[count++] = unit;
    if (unit == u'\n') break;
  }
  if (std::ferror(file)) return 0;
  return count;
}

std::size_t ReadNarrowPiece(std::FILE* file, char* buffer, std::size_t capacity) {
  std::size_t count = 0;
  while (count < capacity) {
    const int byte = ::getc_unlocked(file);
    if (byte == EOF) break;
    buffer[count++] = static_cast<char>(byte);
    if (byte == '\n') break;
  }
  if (std::ferror(file)) return 0;
  return count;
}

}  // namespace detail

namespace {

template <class Char, class ReadPiece>
Char* ReadLine(Char* buffer, int size, std::FILE* file, ReadPiece readPiece) {
  if (buffer == nullptr || file == nullptr || size < 1) return nullptr;
  buffer[0] = 0;
  if (size < 2) return nullptr;
  const std::size_t count = readPiece(file, buffer, static_cast<std::size_t>(size) - 1);
  if (count == 0) return nullptr;
  buffer[count] = 0;
  const std::basic_string_view<Char> line = detail::LineText(buffer, count);
  buffer[line.size()] = 0;
  return buffer;
}

}  // namespace

char16_t* _fgettsex(char16_t* buffer, int size, std::FILE* file) {
  return ReadLine(buffer, size, file, detail::ReadWidePiece);
}

char* fgetsex(char* buffer, int size, std::FILE* file) {
  return ReadLine(buffer, size, file, detail::ReadNarrowPiece);
}

}  // namespace kiv::cmn
