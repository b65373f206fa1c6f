// 24-bit bitmap files for tests that load pictures: each pixel's colour (0x00RRGGBB) comes from
// its position, rows stored bottom-up as the format has them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace kiv::testing {

using PixelColour = std::function<std::uint32_t(int x, int y)>;

inline std::string BmpBytes(int width, int height, const PixelColour& colour) {
  // Rows take a multiple of four bytes: width 2 gives (6 + 3) & ~3 = 8, so two padding bytes end
  // the row and keep the zero the string was filled with.
  const int stride = (width * 3 + 3) & ~3;
  std::string bytes(54 + static_cast<std::size_t>(stride) * height, '\0');
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, static_cast<std::uint32_t>(bytes.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  bytes[26] = 1;
  bytes[28] = 24;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Row y of the file is counted from the bottom of the picture: with height 4 the first row
      // stored asks colour for y = 3.
      const std::uint32_t c = colour(x, height - 1 - y);
      const std::size_t at = 54 + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3;
      // The format wants blue, green, red, so 0x112233 is stored as 33 22 11 and the top byte of
      // the colour is dropped.
      bytes[at] = static_cast<char>(c & 0xFF);
      bytes[at + 1] = static_cast<char>(c >> 8 & 0xFF);
      bytes[at + 2] = static_cast<char>(c >> 16 & 0xFF);
    }
  }
  return bytes;
}

inline void WriteBmp(const std::filesystem::path& file, int width, int height, const PixelColour& colour) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << BmpBytes(width, height, colour);
}

}  // namespace kiv::testing
