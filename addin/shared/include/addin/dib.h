// Device-independent bitmaps as the clipboard takes them (header, colours, rows).
#pragma once

#include <cstdint>
#include <string>

namespace kiv::addin {

// The 40-byte header of an uncompressed bitmap whose rows run bottom-up.
std::string DibHeader(std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel, std::uint32_t imageBytes);

// Appends value as `bytes` little-endian bytes.
void PutLittleEndian(std::string& out, std::uint32_t value, int bytes);

}  // namespace kiv::addin
