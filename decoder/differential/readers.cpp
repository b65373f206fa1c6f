#include "readers.h"

#include <zbar.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <map>

namespace kiv::lzr::differential {
namespace {

// Which zbar decoders and ZXing formats read a corpus symbology.
struct PeerConfig {
  std::vector<zbar::zbar_symbol_type_t> zbar;
  ZXing::BarcodeFormats zxing;
};

const PeerConfig& ConfigOf(const std::string& symbology) {
  using ZXing::BarcodeFormat;
  static const std::map<std::string, PeerConfig> table = {
      {"ean13", {{zbar::ZBAR_EAN13}, BarcodeFormat::EAN13}},
      {"ean8", {{zbar::ZBAR_EAN8}, BarcodeFormat::EAN8}},
      // zbar reads UPC-A only with its EAN-13 decoder on.
      {"upca", {{zbar::ZBAR_EAN13, zbar::ZBAR_UPCA}, BarcodeFormat::UPCA}},
      {"upce", {{zbar::ZBAR_UPCE}, BarcodeFormat::UPCE}},
      {"addon2",
       {{zbar::ZBAR_EAN13, zbar::ZBAR_UPCA, zbar::ZBAR_EAN8, zbar::ZBAR_UPCE, zbar::ZBAR_EAN2},
        BarcodeFormat::EAN13 | BarcodeFormat::UPCA | BarcodeFormat::EAN8 | BarcodeFormat::UPCE}},
      {"addon5",
       {{zbar::ZBAR_EAN13, zbar::ZBAR_UPCA, zbar::ZBAR_EAN8, zbar::ZBAR_UPCE, zbar::ZBAR_EAN5},
        BarcodeFormat::EAN13 | BarcodeFormat::UPCA | BarcodeFormat::EAN8 | BarcodeFormat::UPCE}},
  };
  static const PeerConfig none{};
  const auto it = table.find(symbology);
  return it == table.end() ? none : it->second;
}

// UPC-A in our form: the EAN-13 with a leading 0.
std::string Normalised(bool upcA, std::string text) { return upcA && text.size() == 12 ? "0" + text : text; }

}  // namespace

bool IsReadCode(std::int32_t code) { return IsRead(static_cast<std::uint32_t>(code)); }

OurReader::OurReader(bool learning) : options_(DefaultLzrOptions()), decoder_(std::make_unique<Decoder>()) {
  options_.learning = learning ? 1 : 0;
  decoder_->SetOption(&options_);
}

Reading OurReader::Read(const std::vector<std::uint32_t>& widths) {
  Reading r;
  length_ = 0;
  const Element* w = widths.data();
  r.code = decoder_->Request(w, w + widths.size(), {data_, sizeof data_, &length_}, 0, 50, 80);
  if (!IsReadCode(r.code)) return r;
  r.text.assign(reinterpret_cast<const char*>(data_), length_);
  const Element* start = nullptr;
  const Element* end = nullptr;
  decoder_->GetAddress(&start, &end);
  r.start = static_cast<std::int32_t>(start - w);
  r.end = static_cast<std::int32_t>(end - w);
  return r;
}

ZbarReader::ZbarReader(const std::string& symbology) : decoder_(zbar::zbar_decoder_create()) {
  auto* d = static_cast<zbar::zbar_decoder_t*>(decoder_);
  zbar::zbar_decoder_set_config(d, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  for (auto type : ConfigOf(symbology).zbar) zbar::zbar_decoder_set_config(d, type, zbar::ZBAR_CFG_ENABLE, 1);
}

ZbarReader::~ZbarReader() { zbar::zbar_decoder_destroy(static_cast<zbar::zbar_decoder_t*>(decoder_)); }

Reading ZbarReader::Read(const std::vector<std::uint32_t>& widths) {
  auto* d = static_cast<zbar::zbar_decoder_t*>(decoder_);
  zbar::zbar_decoder_reset(d);
  zbar::zbar_decoder_new_scan(d);
  std::string main;
  std::string addon;
  const auto take = [&](zbar::zbar_symbol_type_t type) {
    if (type <= zbar::ZBAR_PARTIAL) return;
    const std::string data = zbar::zbar_decoder_get_data(d);
    // zbar reports an add-on as an event of its own.
    if (type == zbar::ZBAR_EAN2 || type == zbar::ZBAR_EAN5) {
      if (addon.empty()) addon = data;
    } else if (main.empty()) {
      main = Normalised(type == zbar::ZBAR_UPCA, data);
    }
  };
  for (std::uint32_t w : widths) take(zbar::zbar_decode_width(d, w));
  take(zbar::zbar_decode_width(d, 0));  // ends the last element
  Reading r;
  if (main.empty()) return r;
  r.code = 1;
  r.text = main + addon;
  return r;
}

Reading ReadZxing(const std::string& symbology, const std::vector<std::uint32_t>& widths) {
  // One row per pixel line, widths as pixels, element 0 a space; a few lines for the reader.
  constexpr int kLines = 6;
  std::uint64_t total = 0;
  for (std::uint32_t w : widths) total += w;
  if (total == 0 || total > 1'000'000) return {};
  const int width = static_cast<int>(total);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * kLines, 255);
  int x = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (i % 2 == 1) std::fill_n(image.begin() + x, widths[i], std::uint8_t{0});
    x += static_cast<int>(widths[i]);
  }
  for (int line = 1; line < kLines; ++line)
    std::copy_n(image.begin(), width, image.begin() + static_cast<std::ptrdiff_t>(line) * width);
  ZXing::DecodeHints hints;
  hints.setFormats(ConfigOf(symbology).zxing);
  hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Read);
  const ZXing::Result result = ZXing::ReadBarcode({image.data(), width, kLines, ZXing::ImageFormat::Lum}, hints);
  Reading r;
  if (!result.isValid()) return r;
  std::string text = result.text();
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());  // "main addon"
  r.code = 1;
  // Only the main part of UPC-A is 12 digits long.
  if (result.format() == ZXing::BarcodeFormat::UPCA) {
    const std::size_t mainLength = text.size() >= 17 ? text.size() - 5 : text.size() >= 14 ? text.size() - 2 : text.size();
    text = (mainLength == 12 ? "0" : "") + text;
  }
  r.text = text;
  return r;
}

Outcome Judge(const corpus::Stream& s, const Reading& r) {
  if (r.text.empty()) return Outcome::kNoRead;
  if (r.text == s.text) return Outcome::kExact;
  // The symbol without its add-on, as a reader gives it when only the add-on is damaged.
  const std::size_t addon = (s.code & 0x4000) ? 2 : (s.code & 0x2000) ? 5 : 0;
  if (addon != 0 && r.text == s.text.substr(0, s.text.size() - addon)) return Outcome::kWithoutAddon;
  if (addon != 0 && r.text.size() == s.text.size() && r.text.compare(0, r.text.size() - addon, s.text, 0, s.text.size() - addon) == 0)
    return Outcome::kAddonMisread;
  return Outcome::kMisread;
}

}  // namespace kiv::lzr::differential
