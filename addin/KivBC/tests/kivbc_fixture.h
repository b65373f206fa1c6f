// A PC machine with a default printer, and readers of what the library leaves on its clipboard.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../../../common/tests/test_support.h"
#include "../../../platform/tests/temp_machine.h"
#include "kivbc/kivbc.h"
#include "platform/windows/clipboard.h"

namespace kiv::kivbc::testing {

inline constexpr char kMachineWithPrinter[] = "[machine]\nkind=PC\ncodepage=932\nprinter=Office Laser\n";

class KivBCTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni(kMachineWithPrinter);
  }

  // The enhanced metafile on the clipboard, written to a host file; empty path when none.
  std::filesystem::path ClipboardMetafile(const std::string& name) {
    const auto bytes = kiv::clipboard::Read(win::CF_ENHMETAFILE);
    if (!bytes) return {};
    const auto file = root_ / name;
    std::ofstream(file, std::ios::binary) << *bytes;
    return file;
  }
};

// The records of an enhanced metafile: what the tests look for in one.
class Metafile {
 public:
  static constexpr std::uint32_t kHeader = 1;
  static constexpr std::uint32_t kSetMapMode = 17;
  static constexpr std::uint32_t kRectangle = 43;
  static constexpr std::uint32_t kCreateFont = 82;
  static constexpr std::uint32_t kTextOut = 84;

  struct Text {
    std::int32_t x;
    std::int32_t y;
    std::u16string text;
  };

  explicit Metafile(std::string bytes) : bytes_(std::move(bytes)) {
    for (std::size_t at = 0; at + 8 <= bytes_.size();) {
      const std::uint32_t size = U32(at + 4);
      if (size < 8 || at + size > bytes_.size()) break;
      records_.push_back(at);
      at += size;
    }
  }

  bool IsEnhancedMetafile() const {
    return !records_.empty() && Type(0) == kHeader && bytes_.compare(40, 4, " EMF") == 0;
  }
  // rclFrame: left, top, right, bottom in hundredths of a millimetre.
  std::vector<std::int32_t> Frame() const { return {I32(24), I32(28), I32(32), I32(36)}; }
  std::u16string Description() const { return Utf16(U32(64), U32(60)); }

  std::vector<std::size_t> Records(std::uint32_t type) const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < records_.size(); ++i)
      if (Type(i) == type) found.push_back(records_[i]);
    return found;
  }
  std::uint32_t MapMode() const {
    const auto set = Records(kSetMapMode);
    return set.empty() ? 0 : U32(set.front() + 8);
  }
  // Rectangles as left, top, right, bottom in the metafile's units.
  std::vector<std::vector<std::int32_t>> Rectangles() const {
    std::vector<std::vector<std::int32_t>> boxes;
    for (std::size_t at : Records(kRectangle)) boxes.push_back({I32(at + 8), I32(at + 12), I32(at + 16), I32(at + 20)});
    return boxes;
  }
  std::vector<Text> Texts() const {
    std::vector<Text> texts;
    for (std::size_t at : Records(kTextOut)) texts.push_back({I32(at + 36), I32(at + 40), Utf16(at + U32(at + 48), U32(at + 44))});
    return texts;
  }
  // Face, height and weight of each font the metafile creates.
  struct FontRecord {
    std::u16string face;
    std::int32_t height;
    std::int32_t weight;
    std::uint8_t charSet;
  };
  std::vector<FontRecord> Fonts() const {
    std::vector<FontRecord> fonts;
    for (std::size_t at : Records(kCreateFont)) {
      std::u16string face = Utf16(at + 40, 32);
      face.resize(face.find(u'\0') == std::u16string::npos ? face.size() : face.find(u'\0'));
      fonts.push_back({face, I32(at + 12), I32(at + 28), static_cast<std::uint8_t>(bytes_[at + 35])});
    }
    return fonts;
  }

 private:
  std::uint32_t Type(std::size_t record) const { return U32(records_[record]); }
  std::uint32_t U32(std::size_t at) const {
    std::uint32_t v = 0;
    if (at + 4 <= bytes_.size()) std::memcpy(&v, bytes_.data() + at, 4);
    return v;
  }
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  std::u16string Utf16(std::size_t at, std::size_t units) const {
    std::u16string text;
    for (std::size_t i = 0; i < units && at + 2 * i + 2 <= bytes_.size(); ++i)
      text += static_cast<char16_t>(static_cast<std::uint8_t>(bytes_[at + 2 * i]) |
                                    static_cast<std::uint8_t>(bytes_[at + 2 * i + 1]) << 8);
    return text;
  }

  std::string bytes_;
  std::vector<std::size_t> records_;
};

// What zbarimg reads in an image: "TYPE:data" lines. UPC-A and UPC-E are reported as such, not
// as the EAN-13 they also are.
inline std::string ReadSymbols(const std::filesystem::path& image) {
  return kiv::cmn::testing::RunAndCapture(
      {"zbarimg", "--quiet", "--nodbus", "-Supca.enable", "-Supce.enable", image.string()});
}

// An enhanced metafile drawn as a PNG by independent programs: emf2svg-conv, then rsvg-convert
// on white, widthPixels wide.
inline std::filesystem::path RenderMetafile(const std::filesystem::path& metafile, int widthPixels) {
  const auto svg = std::filesystem::path(metafile).replace_extension(".svg");
  const auto png = std::filesystem::path(metafile).replace_extension(".png");
  kiv::cmn::testing::RunAndCapture({"emf2svg-conv", "-w", std::to_string(widthPixels), "-i", metafile.string(), "-o", svg.string()});
  kiv::cmn::testing::RunAndCapture({"rsvg-convert", "-b", "white", "-o", png.string(), svg.string()});
  return png;
}

}  // namespace kiv::kivbc::testing
