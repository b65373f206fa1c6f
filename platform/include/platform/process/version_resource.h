// The version resource of our binaries, built at compile time in the layout of the system's
// VS_VERSIONINFO: a tree of blocks (length, value length, type, UTF-16 key, value, children),
// each aligned to 4 bytes from the start. kiv_embed_version (cmake/KivVersion.cmake) generates
// a source that places one in the section ".kivver"; version.h reads it back from the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kiv::version {

inline constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
inline constexpr std::size_t kFixedInfoSize = 52;

struct Text {
  std::u16string_view key;
  std::u16string_view value;
};

struct Resource {
  std::array<std::uint16_t, 4> fileVersion{};
  std::array<std::uint16_t, 4> productVersion{};
  std::uint32_t fileType = 1;  // VFT_APP 1, VFT_DLL 2, VFT_STATIC_LIB 7
  std::uint16_t language = 0x0411;
  std::uint16_t codePage = 0x04B0;  // 1200: UTF-16
  std::span<const Text> texts;       // StringFileInfo, in this order
};

// Appends little-endian values; with no buffer it only counts, so one routine gives both the
// size and the bytes.
class Writer {
 public:
  constexpr explicit Writer(unsigned char* data) : data_(data) {}
  constexpr void U8(unsigned value) {
    if (data_ != nullptr) data_[pos_] = static_cast<unsigned char>(value);
    ++pos_;
  }
  constexpr void U16(unsigned value) {
    U8(value & 0xFF);
    U8(value >> 8 & 0xFF);
  }
  constexpr void U32(std::uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }
  constexpr void Text(std::u16string_view text) {
    for (char16_t c : text) U16(c);
    U16(0);
  }
  constexpr void Align() {
    while (pos_ % 4 != 0) U8(0);
  }
  constexpr std::size_t Begin(unsigned valueLength, unsigned type, std::u16string_view key) {
    Align();
    const std::size_t start = pos_;
    U16(0);  // the length, set by End
    U16(valueLength);
    U16(type);
    Text(key);
    Align();
    return start;
  }
  constexpr void End(std::size_t start) {
    const std::size_t length = pos_ - start;
    if (data_ != nullptr) {
      data_[start] = static_cast<unsigned char>(length & 0xFF);
      data_[start + 1] = static_cast<unsigned char>(length >> 8 & 0xFF);
    }
  }
  constexpr std::size_t size() const { return pos_; }

 private:
  unsigned char* data_;
  std::size_t pos_ = 0;
};

constexpr std::uint32_t High(const std::array<std::uint16_t, 4>& v) { return std::uint32_t{v[0]} << 16 | v[1]; }
constexpr std::uint32_t Low(const std::array<std::uint16_t, 4>& v) { return std::uint32_t{v[2]} << 16 | v[3]; }

constexpr void Write(Writer& w, const Resource& r) {
  constexpr std::u16string_view kHex = u"0123456789ABCDEF";
  const std::uint32_t translation = std::uint32_t{r.language} << 16 | r.codePage;
  std::array<char16_t, 8> tableKey{};
  for (int i = 0; i < 8; ++i) tableKey[i] = kHex[translation >> (28 - 4 * i) & 0xF];

  const std::size_t root = w.Begin(kFixedInfoSize, 0, u"VS_VERSION_INFO");
  w.U32(kFixedSignature);
  w.U32(0x00010000);  // structure version 1.0
  w.U32(High(r.fileVersion));
  w.U32(Low(r.fileVersion));
  w.U32(High(r.productVersion));
  w.U32(Low(r.productVersion));
  w.U32(0x3F);        // file flags mask
  w.U32(0);           // file flags
  w.U32(0x00040004);  // VOS_NT_WINDOWS32
  w.U32(r.fileType);
  w.U32(0);  // subtype
  w.U32(0);  // date, high
  w.U32(0);  // date, low

  const std::size_t strings = w.Begin(0, 1, u"StringFileInfo");
  const std::size_t table = w.Begin(0, 1, std::u16string_view(tableKey.data(), tableKey.size()));
  for (const Text& t : r.texts) {
    const std::size_t entry = w.Begin(static_cast<unsigned>(t.value.size() + 1), 1, t.key);
    w.Text(t.value);
    w.End(entry);
  }
  w.End(table);
  w.End(strings);

  const std::size_t vars = w.Begin(0, 1, u"VarFileInfo");
  const std::size_t var = w.Begin(4, 0, u"Translation");
  w.U16(r.language);
  w.U16(r.codePage);
  w.End(var);
  w.End(vars);
  w.End(root);
}

constexpr std::size_t Size(const Resource& r) {
  Writer w(nullptr);
  Write(w, r);
  return w.size();
}

template <std::size_t N>
constexpr std::array<unsigned char, N> Build(const Resource& r) {
  std::array<unsigned char, N> bytes{};
  Writer w(bytes.data());
  Write(w, r);
  return bytes;
}

}  // namespace kiv::version
