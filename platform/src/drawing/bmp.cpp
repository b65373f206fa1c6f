#include "platform/drawing/bmp.h"

#include <algorithm>
#include <array>
#include <bit>

namespace kiv::bmp {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// Every read is checked against the end of the file.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

  bool Has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= data_.size() && count <= data_.size() - offset;
  }
  std::uint16_t U16(std::size_t at) const { return static_cast<std::uint16_t>(data_[at] | data_[at + 1] << 8); }
  std::uint32_t U32(std::size_t at) const {
    return static_cast<std::uint32_t>(data_[at]) | static_cast<std::uint32_t>(data_[at + 1]) << 8 |
           static_cast<std::uint32_t>(data_[at + 2]) << 16 | static_cast<std::uint32_t>(data_[at + 3]) << 24;
  }
  std::uint8_t Byte(std::size_t at) const { return data_[at]; }

 private:
  std::span<const std::uint8_t> data_;
};

struct Header {
  std::uint32_t size = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: top-down
  std::uint16_t planes = 0;
  std::uint16_t bitsPerPixel = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t colorsUsed = 0;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
  std::size_t paletteOffset = 0;
  std::size_t paletteEntrySize = 4;
};

std::optional<Header> ReadHeader(const Reader& in) {
  if (!in.Has(0, kFileHeaderSize + 4) || in.Byte(0) != 'B' || in.Byte(1) != 'M') return std::nullopt;
  Header h;
  h.size = in.U32(kFileHeaderSize);
  if (!in.Has(kFileHeaderSize, h.size)) return std::nullopt;
  constexpr std::size_t at = kFileHeaderSize;
  if (h.size == kCoreHeaderSize) {
    h.width = in.U16(at + 4);
    h.height = in.U16(at + 6);
    h.planes = in.U16(at + 8);
    h.bitsPerPixel = in.U16(at + 10);
    h.paletteEntrySize = 3;
  } else if (h.size >= kInfoHeaderSize) {
    h.width = static_cast<std::int32_t>(in.U32(at + 4));
    h.height = static_cast<std::int32_t>(in.U32(at + 8));
    h.planes = in.U16(at + 12);
    h.bitsPerPixel = in.U16(at + 14);
    h.compression = in.U32(at + 16);
    h.colorsUsed = in.U32(at + 32);
  } else {
    return std::nullopt;
  }
  h.paletteOffset = at + h.size;
  if (h.compression == kBiBitfields) {
    if (h.size != kInfoHeaderSize && h.size < kInfoHeaderSize + 12) return std::nullopt;
    // A plain info header keeps its three masks behind it; the later versions hold them inside.
    std::size_t masksAt = at + kInfoHeaderSize;
    if (h.size == kInfoHeaderSize) {
      if (!in.Has(masksAt, 12)) return std::nullopt;
      h.paletteOffset += 12;
    }
    for (std::size_t i = 0; i < 3; ++i) h.masks[i] = in.U32(masksAt + 4 * i);
    if (h.size >= kInfoHeaderSize + 16) h.masks[3] = in.U32(masksAt + 12);
  }
  return h;
}

bool Supported(const Header& h) {
  if (h.width <= 0 || h.height == 0 || h.planes != 1) return false;
  const std::uint64_t rows = static_cast<std::uint64_t>(h.height < 0 ? -h.height : h.height);
  if (static_cast<std::uint64_t>(h.width) * rows > kMaxPixels) return false;
  switch (h.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 24:
      return h.compression == kBiRgb;
    case 32:
      return h.compression == kBiRgb || h.compression == kBiBitfields;
    default:
      return false;
  }
}

// One channel of a bit-field pixel, scaled to 8 bits; the mask must be one run of bits.
struct Channel {
  unsigned shift = 0;
  std::uint32_t max = 0;  // all ones in the channel's width; 0 for an absent channel

  static std::optional<Channel> From(std::uint32_t mask) {
    if (mask == 0) return Channel{};
    Channel c;
    c.shift = static_cast<unsigned>(std::countr_zero(mask));
    c.max = mask >> c.shift;
    if ((c.max & (c.max + 1)) != 0) return std::nullopt;
    return c;
  }
  std::uint32_t Extract(std::uint32_t pixel) const {
    if (max == 0) return 0;
    std::uint32_t v = (pixel >> shift) & max;
    return max == 0xFF ? v : static_cast<std::uint32_t>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
  }
};

}  // namespace

std::optional<Image> Decode(std::span<const std::uint8_t> file) {
  Reader in(file);
  std::optional<Header> header = ReadHeader(in);
  if (!header || !Supported(*header)) return std::nullopt;
  const Header& h = *header;

  const std::uint32_t dataOffset = in.U32(10);
  const std::uint64_t width = static_cast<std::uint64_t>(h.width);
  const std::uint64_t rows = static_cast<std::uint64_t>(h.height < 0 ? -h.height : h.height);
  const std::uint64_t stride = (width * h.bitsPerPixel + 31) / 32 * 4;
  if (!in.Has(dataOffset, stride * rows)) return std::nullopt;

  std::vector<std::uint32_t> palette;
  if (h.bitsPerPixel <= 8) {
    const std::uint32_t full = 1u << h.bitsPerPixel;
    const std::uint32_t count = h.colorsUsed == 0 ? full : std::min(h.colorsUsed, full);
    if (!in.Has(h.paletteOffset, static_cast<std::uint64_t>(count) * h.paletteEntrySize)) return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t at = h.paletteOffset + i * h.paletteEntrySize;
      palette.push_back(static_cast<std::uint32_t>(in.Byte(at + 2)) << 16 | in.Byte(at + 1) << 8 | in.Byte(at));
    }
  }
  std::array<Channel, 4> channels{};
  if (h.compression == kBiBitfields) {
    for (std::size_t i = 0; i < 4; ++i) {
      auto c = Channel::From(h.masks[i]);
      if (!c) return std::nullopt;
      channels[i] = *c;
    }
  }

  Image image;
  image.width = static_cast<std::int32_t>(width);
  image.height = static_cast<std::int32_t>(rows);
  image.bitsPerPixel = h.bitsPerPixel;
  image.pixels.resize(width * rows);
  for (std::uint64_t fileRow = 0; fileRow < rows; ++fileRow) {
    const std::uint64_t y = h.height < 0 ? fileRow : rows - 1 - fileRow;
    const std::size_t rowAt = static_cast<std::size_t>(dataOffset + fileRow * stride);
    std::uint32_t* out = &image.pixels[y * width];
    for (std::uint64_t x = 0; x < width; ++x) {
      std::uint32_t value = 0;
      if (h.bitsPerPixel <= 8) {
        const std::uint64_t bit = x * h.bitsPerPixel;
        const std::uint8_t byte = in.Byte(rowAt + static_cast<std::size_t>(bit / 8));
        const unsigned shift = 8 - h.bitsPerPixel - static_cast<unsigned>(bit % 8);
        const std::uint32_t index = (byte >> shift) & ((1u << h.bitsPerPixel) - 1);
        value = index < palette.size() ? palette[index] : 0;  // an index past the table draws black
      } else if (h.bitsPerPixel == 24) {
        const std::size_t at = rowAt + static_cast<std::size_t>(x * 3);
        value = static_cast<std::uint32_t>(in.Byte(at + 2)) << 16 | in.Byte(at + 1) << 8 | in.Byte(at);
      } else {
        const std::uint32_t raw = in.U32(rowAt + static_cast<std::size_t>(x * 4));
        if (h.compression == kBiRgb) {
          value = raw;
        } else {
          value = channels[3].Extract(raw) << 24 | channels[0].Extract(raw) << 16 | channels[1].Extract(raw) << 8 |
                  channels[2].Extract(raw);
        }
      }
      out[x] = value;
    }
  }
  return image;
}

std::vector<std::uint8_t> Encode(const Image& image) {
  const std::uint64_t count = static_cast<std::uint64_t>(std::max(image.width, 0)) * static_cast<std::uint64_t>(std::max(image.height, 0));
  if (count == 0 || count > kMaxPixels || image.pixels.size() != count) return {};
  const std::uint32_t pixelBytes = static_cast<std::uint32_t>(count * 4);
  const std::uint32_t offset = static_cast<std::uint32_t>(kFileHeaderSize) + kInfoHeaderSize;
  std::vector<std::uint8_t> out;
  out.reserve(offset + pixelBytes);
  const auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto u32 = [&](std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  out.push_back('B');
  out.push_back('M');
  u32(offset + pixelBytes);
  u32(0);
  u32(offset);
  u32(kInfoHeaderSize);
  u32(static_cast<std::uint32_t>(image.width));
  u32(static_cast<std::uint32_t>(-image.height));  // top-down
  u16(1);
  u16(32);
  u32(kBiRgb);
  u32(pixelBytes);
  u32(3780);  // 96 dots an inch
  u32(3780);
  u32(0);
  u32(0);
  for (std::uint32_t pixel : image.pixels) u32(pixel);  // B, G, R, A in file order
  return out;
}

}  // namespace kiv::bmp
