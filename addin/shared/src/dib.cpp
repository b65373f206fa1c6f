#include "addin/dib.h"

namespace kiv::addin {

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  // A field wider than four bytes (a reserved run) is zero above the value.
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(i < 4 ? (value >> (8 * i)) & 0xFF : 0);
}

std::string DibHeader(std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel, std::uint32_t imageBytes) {
  std::string header;
  PutLittleEndian(header, 40, 4);
  PutLittleEndian(header, static_cast<std::uint32_t>(width), 4);
  PutLittleEndian(header, static_cast<std::uint32_t>(height), 4);
  PutLittleEndian(header, 1, 2);  // planes
  PutLittleEndian(header, bitsPerPixel, 2);
  PutLittleEndian(header, 0, 4);  // no compression
  PutLittleEndian(header, imageBytes, 4);
  PutLittleEndian(header, 0, 16);  // resolution and colour counts
  return header;
}

}  // namespace kiv::addin
