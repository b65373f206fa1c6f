// Device-independent bitmap files (.bmp): our own reader, so that a bitmap loads the same on
// every machine and a malformed file is refused instead of read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kiv::bmp {

struct Image {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t bitsPerPixel = 0;  // as stored in the file: 1, 4, 8, 24 or 32
  // Top row first; each pixel 0xAARRGGBB. AA is the file's fourth byte for 32 bits per pixel
  // (what a DIB section keeps), 0 for the other depths.
  std::vector<std::uint32_t> pixels;

  std::uint32_t Pixel(std::int32_t x, std::int32_t y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

// Largest width × height accepted; a header asking for more is refused before any allocation.
inline constexpr std::uint64_t kMaxPixels = 16u * 1024u * 1024u;

// Decodes a whole file: OS/2 (12-byte) and Windows (40/52/56/108/124-byte) info headers,
// 1, 4 and 8 bits with a colour table, 24 bits, 32 bits plain or with bit-field masks, rows
// bottom-up (positive height) or top-down (negative height). Compressed files (RLE, JPEG, PNG)
// and anything truncated or inconsistent give nothing.
std::optional<Image> Decode(std::span<const std::uint8_t> file);

// A 32-bit top-down file of the image, each pixel's AA kept as its fourth byte (what Decode
// reads back unchanged). Empty for an image without pixels or larger than kMaxPixels.
std::vector<std::uint8_t> Encode(const Image& image);

}  // namespace kiv::bmp
