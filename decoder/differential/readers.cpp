#include "readers.h"

#include <zbar.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <map>

#include "gs1_text.h"

namespace kiv::lzr::differential {
namespace {

using ZXing::BarcodeFormat;

// How each reader is set up for a corpus symbology, and how its text becomes the corpus's form.
struct ReaderConfig {
  std::uint32_t codes;                      // our code mask
  void (*ours)(LzrOptions&);                // our options beyond the driver's defaults, or nullptr
  bool checked;                             // our reader tests a check character the symbols carry
  std::vector<zbar::zbar_symbol_type_t> zbar;
  bool fullAscii;  // Code 39 full ASCII
  ZXing::BarcodeFormats zxing;
  std::string (*ourText)(std::string);      // our text in the corpus's form, or nullptr
};

void Code39Checked(LzrOptions& o) {
  o.Code(Symbology::Code39).chkd = 1;
  o.Code(Symbology::Code39).chkch = 1;
}
void Code39FullAscii(LzrOptions& o) {
  Code39Checked(o);
  o.Code(Symbology::Code39).outFormat = 2;
}

// zbar's width decoder gives Code 39 full-ASCII pairs as they stand: converted here, all but
// the last character (the check character).
std::string FullAsciiConverted(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool pair = (c == '$' || c == '/' || c == '+' || c == '%') && i + 2 < text.size() && text[i + 1] >= 'A' &&
                      text[i + 1] <= 'Z';
    if (!pair) {
      out.push_back(c);
      continue;
    }
    const int letter = text[++i] - 'A';
    static constexpr char kPercent[] = "\x1B\x1C\x1D\x1E\x1F;<=>?[\\]^_{|}~\x7F";
    if (c == '$') out.push_back(static_cast<char>(1 + letter));
    else if (c == '/') out.push_back(static_cast<char>('!' + letter));
    else if (c == '+') out.push_back(static_cast<char>('a' + letter));
    else if (letter < 20) out.push_back(kPercent[letter]);
    else out.push_back(letter == 20 ? '\0' : letter == 21 ? '@' : letter == 22 ? '`' : '\x7F');
  }
  return out;
}

void Nw7Checked(LzrOptions& o) {
  o.Code(Symbology::Nw7).chkd = 1;
  o.Code(Symbology::Nw7).chkch = 1;
}
void Gs1Only(LzrOptions& o) { o.Code(Symbology::Code128).outFormat = 0x02; }
void IataMod10(LzrOptions& o) { o.Code(Symbology::Iata2of5).chkd = 4; }
void MsiMod10Twice(LzrOptions& o) { o.Code(Symbology::Msi).chkd = 3; }
void MsiMod11Mod10(LzrOptions& o) { o.Code(Symbology::Msi).chkd = 2; }
void MsiNoCheck(LzrOptions& o) { o.Code(Symbology::Msi).chkd = 0; }

// Code 39 without the "*" around it.
std::string WithoutStars(std::string text) {
  if (text.size() >= 2 && text.front() == '*' && text.back() == '*') return text.substr(1, text.size() - 2);
  return text;
}

constexpr std::uint32_t kEanUpc = 0x3C;

const ReaderConfig& ConfigOf(const std::string& symbology) {
  static const std::map<std::string, ReaderConfig> table = {
      {"ean13", {kEanUpc, nullptr, true, {zbar::ZBAR_EAN13}, false, BarcodeFormat::EAN13, nullptr}},
      {"ean8", {kEanUpc, nullptr, true, {zbar::ZBAR_EAN8}, false, BarcodeFormat::EAN8, nullptr}},
      // zbar reads UPC-A only with its EAN-13 decoder on.
      {"upca", {kEanUpc, nullptr, true, {zbar::ZBAR_EAN13, zbar::ZBAR_UPCA}, false, BarcodeFormat::UPCA, nullptr}},
      {"upce", {kEanUpc, nullptr, true, {zbar::ZBAR_UPCE}, false, BarcodeFormat::UPCE, nullptr}},
      {"addon2",
       {kEanUpc, nullptr, true, {zbar::ZBAR_EAN13, zbar::ZBAR_UPCA, zbar::ZBAR_EAN8, zbar::ZBAR_UPCE, zbar::ZBAR_EAN2},
        false, BarcodeFormat::EAN13 | BarcodeFormat::UPCA | BarcodeFormat::EAN8 | BarcodeFormat::UPCE, nullptr}},
      {"addon5",
       {kEanUpc, nullptr, true, {zbar::ZBAR_EAN13, zbar::ZBAR_UPCA, zbar::ZBAR_EAN8, zbar::ZBAR_UPCE, zbar::ZBAR_EAN5},
        false, BarcodeFormat::EAN13 | BarcodeFormat::UPCA | BarcodeFormat::EAN8 | BarcodeFormat::UPCE, nullptr}},
      {"code39", {0x1, Code39Checked, true, {zbar::ZBAR_CODE39}, false, BarcodeFormat::Code39, WithoutStars}},
      {"code39nc", {0x1, nullptr, false, {zbar::ZBAR_CODE39}, false, BarcodeFormat::Code39, WithoutStars}},
      {"code39ascii", {0x1, Code39FullAscii, true, {zbar::ZBAR_CODE39}, true, BarcodeFormat::Code39, WithoutStars}},
      {"nw7", {0x2, nullptr, false, {zbar::ZBAR_CODABAR}, false, BarcodeFormat::Codabar, nullptr}},
      {"nw7c", {0x2, Nw7Checked, true, {zbar::ZBAR_CODABAR}, false, BarcodeFormat::Codabar, nullptr}},
      {"code93", {0x100, nullptr, true, {zbar::ZBAR_CODE93}, false, BarcodeFormat::Code93, nullptr}},
      {"code128", {0x200, nullptr, true, {zbar::ZBAR_CODE128}, false, BarcodeFormat::Code128, nullptr}},
      {"code128b", {0x200, nullptr, true, {zbar::ZBAR_CODE128}, false, BarcodeFormat::Code128, nullptr}},
      {"code128c", {0x200, nullptr, true, {zbar::ZBAR_CODE128}, false, BarcodeFormat::Code128, nullptr}},
      {"gs1128", {0x200, Gs1Only, true, {zbar::ZBAR_CODE128}, false, BarcodeFormat::Code128, nullptr}},
      {"itf", {0x80, nullptr, true, {zbar::ZBAR_I25}, false, BarcodeFormat::ITF, nullptr}},
      {"itf14", {0x80, nullptr, true, {zbar::ZBAR_I25}, false, BarcodeFormat::ITF, nullptr}},
      // No peer reads industrial 2 of 5, IATA 2 of 5 or MSI: the encoded data is the oracle.
      {"industrial", {0x40, nullptr, true, {}, false, {}, nullptr}},
      {"iata", {0x800, IataMod10, true, {}, false, {}, nullptr}},
      {"iatanc", {0x800, nullptr, false, {}, false, {}, nullptr}},
      {"msi", {0x400, nullptr, true, {}, false, {}, nullptr}},
      {"msi1010", {0x400, MsiMod10Twice, true, {}, false, {}, nullptr}},
      {"msi1110", {0x400, MsiMod11Mod10, true, {}, false, {}, nullptr}},
      {"msinc", {0x400, MsiNoCheck, false, {}, false, {}, nullptr}},
      // Stacked forms with their single-row bit on as well, as the driver's settings have them.
      {"dbar14", {0x1000, nullptr, true, {zbar::ZBAR_DATABAR}, false, BarcodeFormat::DataBar, nullptr}},
      {"dbar14stk", {0x9000, nullptr, true, {zbar::ZBAR_DATABAR}, false, BarcodeFormat::DataBar, nullptr}},
      {"dbar14ostk", {0x9000, nullptr, true, {zbar::ZBAR_DATABAR}, false, BarcodeFormat::DataBar, nullptr}},
      // No peer reads Limited: the encoded data is the oracle.
      {"dbarltd", {0x2000, nullptr, true, {}, false, {}, nullptr}},
      {"dbarexp", {0x4000, nullptr, true, {zbar::ZBAR_DATABAR_EXP}, false, BarcodeFormat::DataBarExpanded, nullptr}},
      {"dbarexpstk", {0x14000, nullptr, true, {zbar::ZBAR_DATABAR_EXP}, false, BarcodeFormat::DataBarExpanded, nullptr}},
  };
  static const ReaderConfig none{0, nullptr, true, {}, false, {}, nullptr};
  const auto it = table.find(symbology);
  return it == table.end() ? none : it->second;
}

// A zbar text in our form: UPC-A as the EAN-13 with a leading 0.
std::string Normalised(zbar::zbar_symbol_type_t type, std::string text) {
  return type == zbar::ZBAR_UPCA && text.size() == 12 ? "0" + text : text;
}

// The first read among a stream's scans.
template <class ScanFn>
Reading ReadScans(const corpus::Stream& s, ScanFn scan) {
  for (std::size_t k = 0; k <= s.before.size(); ++k) {
    Reading r = scan(k < s.before.size() ? s.before[k] : s.widths);
    r.scan = k;
    if (!r.text.empty() || IsRead(static_cast<std::uint32_t>(r.code))) return r;
  }
  return {};
}

}  // namespace

bool IsReadCode(std::int32_t code) { return IsRead(static_cast<std::uint32_t>(code)); }

bool Checked(const std::string& symbology) { return ConfigOf(symbology).checked; }
bool ZbarReads(const std::string& symbology) { return !ConfigOf(symbology).zbar.empty(); }
bool ZxingReads(const std::string& symbology) { return ConfigOf(symbology).zxing != ZXing::BarcodeFormats{}; }

OurReader::OurReader(const std::string& symbology, bool learning, Codes codes)
    : symbology_(symbology), options_(DefaultLzrOptions()), decoder_(std::make_unique<Decoder>()) {
  const ReaderConfig& config = ConfigOf(symbology);
  if (config.codes != 0 && codes == Codes::kOwn) options_.readCode = config.codes;  // unknown: every code on
  if (config.ours != nullptr) config.ours(options_);
  options_.learning = learning ? 1 : 0;
  decoder_->SetOption(&options_);
}

Reading OurReader::Read(const corpus::Stream& s) {
  decoder_->ClearBuff();
  return ReadScans(s, [&](const std::vector<std::uint32_t>& widths) { return Read(widths); });
}

Reading OurReader::Read(const std::vector<std::uint32_t>& widths) {
  Reading r;
  length_ = 0;
  const Element* w = widths.data();
  r.code = decoder_->Request(w, w + widths.size(), {data_, sizeof data_, &length_}, 0, 50, 80);
  if (!IsReadCode(r.code)) return r;
  r.text.assign(reinterpret_cast<const char*>(data_), length_);
  if (const auto form = ConfigOf(symbology_).ourText) r.text = form(r.text);
  const Element* start = nullptr;
  const Element* end = nullptr;
  decoder_->GetAddress(&start, &end);
  r.start = static_cast<std::int32_t>(start - w);
  r.end = static_cast<std::int32_t>(end - w);
  return r;
}

ZbarReader::ZbarReader(const std::string& symbology, Codes codes)
    : symbology_(symbology), decoder_(zbar::zbar_decoder_create()) {
  auto* d = static_cast<zbar::zbar_decoder_t*>(decoder_);
  const ReaderConfig& config = ConfigOf(symbology);
  zbar::zbar_decoder_set_config(d, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, codes == Codes::kEvery ? 1 : 0);
  // ISBN is EAN-13 under another name (and ISBN-10 other text), not a code of its own.
  zbar::zbar_decoder_set_config(d, zbar::ZBAR_ISBN10, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_decoder_set_config(d, zbar::ZBAR_ISBN13, zbar::ZBAR_CFG_ENABLE, 0);
  for (auto type : config.zbar) {
    zbar::zbar_decoder_set_config(d, type, zbar::ZBAR_CFG_ENABLE, 1);
    // zbar's default minimum lengths would hide short symbols.
    zbar::zbar_decoder_set_config(d, type, zbar::ZBAR_CFG_MIN_LEN, 1);
  }
}

ZbarReader::~ZbarReader() { zbar::zbar_decoder_destroy(static_cast<zbar::zbar_decoder_t*>(decoder_)); }

Reading ZbarReader::Scan(const std::vector<std::uint32_t>& widths) {
  auto* d = static_cast<zbar::zbar_decoder_t*>(decoder_);
  zbar::zbar_decoder_new_scan(d);
  std::string main;
  std::string addon;
  const auto take = [&](zbar::zbar_symbol_type_t type) {
    if (type <= zbar::ZBAR_PARTIAL) return;
    const std::string data(zbar::zbar_decoder_get_data(d), zbar::zbar_decoder_get_data_length(d));
    // zbar reports an add-on as an event of its own.
    if (type == zbar::ZBAR_EAN2 || type == zbar::ZBAR_EAN5) {
      if (addon.empty()) addon = data;
    } else if (main.empty()) {
      main = Normalised(type, ConfigOf(symbology_).fullAscii ? FullAsciiConverted(data) : data);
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

Reading ZbarReader::Read(const std::vector<std::uint32_t>& widths) {
  zbar::zbar_decoder_reset(static_cast<zbar::zbar_decoder_t*>(decoder_));
  return Scan(widths);
}

Reading ZbarReader::Read(const corpus::Stream& s) {
  zbar::zbar_decoder_reset(static_cast<zbar::zbar_decoder_t*>(decoder_));
  return ReadScans(s, [&](const std::vector<std::uint32_t>& widths) { return Scan(widths); });
}

Reading ReadZxing(const std::string& symbology, const std::vector<std::uint32_t>& widths) {
  return ReadZxing(symbology, std::vector<const std::vector<std::uint32_t>*>{&widths});
}

Reading ReadZxing(const std::string& symbology, const corpus::Stream& s) {
  std::vector<const std::vector<std::uint32_t>*> scans;
  for (const auto& scan : s.before) scans.push_back(&scan);
  scans.push_back(&s.widths);
  return ReadZxing(symbology, scans);
}

Reading ReadZxing(const std::string& symbology, const std::vector<const std::vector<std::uint32_t>*>& scans) {
  // A few pixel lines per scan, widths as pixels, element 0 a space: the rows of a stacked
  // symbol one below the other (ZXing-cpp joins DataBar rows line by line).
  constexpr int kLines = 6;
  std::uint64_t total = 0;
  for (const auto* widths : scans) {
    std::uint64_t row = 0;
    for (std::uint32_t w : *widths) row += w;
    total = std::max(total, row);
  }
  if (total == 0 || total > 1'000'000) return {};
  const int width = static_cast<int>(total);
  const int height = kLines * static_cast<int>(scans.size());
  std::vector<std::uint8_t> image(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 255);
  for (std::size_t k = 0; k < scans.size(); ++k) {
    const auto first = image.begin() + static_cast<std::ptrdiff_t>(k * kLines) * width;
    int x = 0;
    for (std::size_t i = 0; i < scans[k]->size(); ++i) {
      if (i % 2 == 1) std::fill_n(first + x, (*scans[k])[i], std::uint8_t{0});
      x += static_cast<int>((*scans[k])[i]);
    }
    for (int line = 1; line < kLines; ++line) std::copy_n(first, width, first + static_cast<std::ptrdiff_t>(line) * width);
  }
  const ReaderConfig& config = ConfigOf(symbology);
  ZXing::DecodeHints hints;
  hints.setFormats(config.zxing);
  hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Read);
  hints.setTryCode39ExtendedMode(config.fullAscii);
  hints.setReturnCodabarStartEnd(true);
  const ZXing::Result result = ZXing::ReadBarcode({image.data(), width, height, ZXing::ImageFormat::Lum}, hints);
  Reading r;
  if (!result.isValid()) return r;
  std::string text = result.text();
  r.code = 1;
  if (result.format() == BarcodeFormat::EAN13 || result.format() == BarcodeFormat::EAN8 ||
      result.format() == BarcodeFormat::UPCA || result.format() == BarcodeFormat::UPCE)
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());  // "main addon"
  // Only the main part of UPC-A is 12 digits long.
  if (result.format() == BarcodeFormat::UPCA) {
    const std::size_t mainLength = text.size() >= 17 ? text.size() - 5 : text.size() >= 14 ? text.size() - 2 : text.size();
    text = (mainLength == 12 ? "0" : "") + text;
  }
  // DataBar-14 without its AI; Expanded as "(ai)data".
  if (result.format() == BarcodeFormat::DataBar) text = "01" + text;
  if (result.format() == BarcodeFormat::DataBarExpanded) text = corpus::ElementString(text, '(', ')');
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
