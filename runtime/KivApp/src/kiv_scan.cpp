#include "kivapp/kiv_scan.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <regex>

#include "kivapp/kiv_setting_crypt.h"
#include "kivapp/reader_library.h"
#include "kivapp/terminal_folders.h"
#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "rule_sections.h"
#include "termsys/termsys.h"
#include "text_items.h"

namespace kiv::app {
namespace {

struct CodeName {
  std::u16string_view name;
  std::uint32_t bit;
};

constexpr std::array<CodeName, 17> kCodes1D{{{u"CODE39", 0x1},    {u"NW7", 0x2},       {u"WPCA", 0x4},
                                             {u"WPC", 0x8},       {u"UPCEA", 0x10},    {u"UPCE", 0x20},
                                             {u"IDF", 0x40},      {u"ITF", 0x80},      {u"CODE93", 0x100},
                                             {u"CODE128", 0x200}, {u"MSI", 0x400},     {u"IATA", 0x800},
                                             {u"RSS14", 0x1000},  {u"RSSLTD", 0x2000}, {u"RSSEXP", 0x4000},
                                             {u"RSS14S", 0x8000}, {u"RSSEXPS", 0x10000}}};
constexpr std::array<CodeName, 11> kCodes2D{{{u"CODE49", 0x1},
                                             {u"PDF417", 0x2},
                                             {u"MICROPDF", 0x4},
                                             {u"CODABLOCK", 0x8},
                                             {u"COMPOSITE", 0x10},
                                             {u"MAXICODE", 0x20},
                                             {u"DATAMATRIX", 0x40},
                                             {u"QR", 0x80},
                                             {u"AZTEC", 0x100},
                                             {u"TLC39", 0x204},
                                             {u"HANXIN", 0x400}}};
constexpr std::uint32_t kAll1D = 0x1FFFF;
constexpr std::uint32_t kAll2D = 0xFFFFFFF;

constexpr std::array<std::u16string_view, 9> kTypeNames{u"char",  u"wchar", u"byte",   u"word", u"dword",
                                                        u"short", u"long",  u"double", u"dump"};
constexpr std::array<const char*, 9> kDefaultFormats{"", "", "%d", "%u", "%u", "%d", "%d", "%f", "%02X"};

// "ALL" sets every bit and ends the list; unknown names add nothing.
template <std::size_t N>
std::uint32_t MaskOf(std::u16string_view text, const std::array<CodeName, N>& table, std::uint32_t all,
                     bool* tlc39 = nullptr) {
  std::uint32_t mask = 0;
  for (const std::u16string& item : SplitItems(text)) {
    const std::u16string name = kiv::text::ToUpper(TrimSpace(item));
    if (name == u"ALL") return all;
    for (const CodeName& code : table) {
      if (code.name != name) continue;
      mask |= code.bit;
      if (tlc39 != nullptr && code.bit == 0x204) *tlc39 = true;
    }
  }
  return mask;
}

// The format a piece may use: one conversion that suits the type's value, so that a format
// from the INI file can never make the formatter read what it was not given.
bool FormatSuits(const std::string& format, std::uint8_t type) {
  static const std::regex kInteger("%[-+ 0#]*[0-9]*[diuxXo]");
  static const std::regex kDouble("%[-+ 0#]*[0-9]*(\\.[0-9]+)?[feEgG]");
  if (type >= 2 && type <= 6) return std::regex_match(format, kInteger);
  if (type == 7) return std::regex_match(format, kDouble);
  return false;
}

std::string FormatNumber(const char* format, long long value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// The integer conversions are given the value widened to long long; the format's conversion
// letter is widened with "ll" to match.
std::string WithLongLong(const std::string& format) {
  std::string out = format;
  out.insert(out.size() - 1, "ll");
  return out;
}

template <class T>
T ReadLittleEndian(const std::string& bytes) {
  T value{};
  std::memcpy(&value, bytes.data(), std::min(sizeof(T), bytes.size()));
  return value;
}

struct Presented {
  std::mutex lock;
  std::deque<std::pair<long, std::string>> reads;
};

Presented& presented() {
  static Presented p;
  return p;
}

// The presented read waiting for that source, taken.
bool TakePresented(long source, std::string& bytes) {
  Presented& p = presented();
  std::lock_guard guard(p.lock);
  for (auto it = p.reads.begin(); it != p.reads.end(); ++it) {
    if (it->first != source) continue;
    bytes = std::move(it->second);
    p.reads.erase(it);
    return true;
  }
  return false;
}

using ImgResult = std::int32_t;
constexpr std::uint16_t kImgInit = 1;
constexpr std::uint16_t kImgDeinit = 2;
constexpr std::uint16_t kImgLoadConfigFile = 16;
// The laser terminal's model number in the system library.
constexpr win::DWORD kLaserModel = 7;

// The imager library, held from the process start of the readers to their release.
std::unique_ptr<ReaderLibrary>& ImagerEngine() {
  static std::unique_ptr<ReaderLibrary> engine;
  return engine;
}

std::u16string FlashFolder() {
  std::array<char16_t, 261> name{};
  SysGetSystemName(1, name.data());
  return name[0] != u'\0' ? std::u16string(name.data()) : std::u16string(u"\\FlashDisk");
}

}  // namespace

void PresentScan(std::string bytes, long source) {
  Presented& p = presented();
  std::lock_guard guard(p.lock);
  p.reads.emplace_back(source, std::move(bytes));
}

CKivScan::~CKivScan() = default;

int CKivScan::ReadSpec(CKivIni& ini, const char16_t* section) {
  if (ini.SetSection(section) < 0) return 1;
  std::u16string text;
  ini.GetValue(u"MODE", u"", text);
  codes1D = MaskOf(text, kCodes1D, kAll1D);
  ini.GetValue(u"RETURN", std::uint8_t{0}, returnKey);
  ini.GetValue(u"ENTRYSCAN", std::uint8_t{0}, entryScan);
  ini.GetValue(u"ENTRYSCANID", std::uint16_t{0}, entryScanTarget);
  ini.GetValue(u"SPLIT", u"", text);
  if (!text.empty()) {
    split = std::make_unique<std::map<std::uint16_t, KIVSPLIT_>>();
    for (const std::u16string& item : SplitItems(text)) {
      const std::size_t equals = item.find(u'=');
      const auto id = static_cast<std::uint16_t>(kiv::text::ParseLong(item.substr(0, equals)));
      const std::vector<std::u16string> fields =
          SplitItems(equals == std::u16string::npos ? std::u16string_view() : std::u16string_view(item).substr(equals + 1), u'-');
      KIVSPLIT_ piece;
      piece.from = static_cast<std::uint16_t>(kiv::text::ParseLong(ItemOf(fields, 0)));
      piece.to = static_cast<std::uint16_t>(kiv::text::ParseLong(ItemOf(fields, 1)));
      const std::u16string type = kiv::text::ToLower(ItemOf(fields, 2));
      for (std::size_t t = 0; t < kTypeNames.size(); ++t)
        if (kTypeNames[t] == type) piece.type = static_cast<std::uint8_t>(t);
      const std::string format = kiv::codepage::Utf16ToAnsi(ItemOf(fields, 3));
      if (format.size() < sizeof piece.format) std::memcpy(piece.format, format.c_str(), format.size() + 1);
      (*split)[id] = piece;
    }
  }
  bool tlc39 = false;
  ini.GetValue(u"2D", u"", text);
  codes2D = MaskOf(text, kCodes2D, kAll2D, &tlc39);
  if (tlc39) codes1D |= 0x1;
  // MIFARE and FELICA hold keys and come protected; one that does not decrypt leaves its card
  // kind off without a word.
  using Take = int (KivNfcSettings::*)(std::u16string_view);
  constexpr std::array<std::pair<const char16_t*, Take>, 3> kCards{{{u"MIFARE", &KivNfcSettings::TakeMifare},
                                                                      {u"FELICA", &KivNfcSettings::TakeFelica},
                                                                      {u"TAG", &KivNfcSettings::TakeTag}}};
  for (const auto& [key, take] : kCards) {
    ini.GetValue(key, u"", text);
    if (text.empty()) continue;
    if (!nfc) nfc = std::make_unique<KivNfcSettings>();
    ((*nfc).*take)(text);
    WipeText(text);
  }
  return 1;
}

long KivScanMan_Init() {
  auto engine = std::make_unique<ReaderLibrary>(u"PictorLib.dll");
  auto init = engine->ByOrdinal<ImgResult (*)()>(kImgInit);
  if (init == nullptr || init() != 0) {
    ReaderLibrary laser(u"LzrReadLib.dll");
    const LzrFunctions f = BindLzrFunctions(laser);
    if (f.LoadConfigFile != nullptr) f.LoadConfigFile();
    if (f.SetDefaultSymbology != nullptr) f.SetDefaultSymbology();
    return device_type::kLaser;
  }
  const std::u16string flash = FlashFolder() + u"\\System Settings\\IMGSet.ini";
  const std::u16string copy = ImagerSettingsCopy();
  if (!FileExists(flash)) {
    win::DeleteFile(copy.c_str());
  } else {
    const win::DWORD attributes = win::GetFileAttributes(copy.c_str());
    if (attributes != win::INVALID_FILE_ATTRIBUTES)
      win::SetFileAttributes(copy.c_str(), attributes & ~win::FILE_ATTRIBUTE_READONLY);
    win::CopyFile(flash.c_str(), copy.c_str(), win::FALSE);
    if (auto load = engine->ByOrdinal<ImgResult (*)(const char16_t*)>(kImgLoadConfigFile)) load(copy.c_str());
  }
  ImagerEngine() = std::move(engine);
  return device_type::kImager;
}

long KivScanMan_Deinit(long deviceType) {
  if (deviceType == device_type::kImager) {
    std::unique_ptr<ReaderLibrary>& engine = ImagerEngine();
    if (!engine) engine = std::make_unique<ReaderLibrary>(u"PictorLib.dll");
    if (auto deinit = engine->ByOrdinal<ImgResult (*)()>(kImgDeinit)) deinit();
    engine.reset();
  }
  return 0;
}

CKivScanMan::CKivScanMan() = default;

CKivScanMan::~CKivScanMan() {
  nfc_.StopPolling();
  if (deviceType_ == device_type::kImager) imager_.Disconnect();
  if (nfcOn_ != 0) nfc_.CloseLibrary();
  if (laser_.IsOpen()) laser_.Close();
}

int CKivScanMan::ReadSpec(CKivIni& ini, const char16_t* section) {
  ReadRuleSections(ini, section, scans_);
  nfcOn_ = 0;
  for (const auto& [id, scan] : scans_.GetItems())
    if (scan->nfc) nfcOn_ = 1;
  if (!nfc_.Available()) nfcOn_ = 0;
  return 1;
}

std::uint32_t CKivScanMan::GetType(std::uint32_t controlId, std::uint16_t& target) const {
  const CKivScan* scan = GetAt(controlId);
  target = scan != nullptr ? scan->entryScanTarget : 0;
  if (scan == nullptr) return kScanFills;
  if (scan->returnKey != 0) return kScanReturns;
  return scan->entryScan != 0 ? kScanCommitsEntry : kScanFills;
}

long CKivScanMan::Init() {
  deviceType_ = static_cast<std::uint8_t>(KivScanMan_Init());
  return deviceType_;
}

void CKivScanMan::Deinit() {
  if (deviceType_ == device_type::kImager) KivScanMan_Deinit(deviceType_);
}

std::uint32_t CKivScanMan::Setting(win::HWND window) {
  if (Empty()) return 0;
  win::DWORD model = 0, second = 0, third = 0;
  SysGetModelName(&model, &second, &third, 0);
  if (model == kLaserModel)
    deviceType_ = device_type::kLaser;
  else if (imager_.Connect() == 0)
    deviceType_ = device_type::kImager;
  std::uint32_t result =
      deviceType_ == device_type::kLaser ? laser_.Setting(window) : static_cast<std::uint32_t>(imager_.SetWindow(window));
  if (nfcOn_ != 0) {
    nfc_.SetWindow(window);
    result = static_cast<std::uint32_t>(nfc_.OpenLibrary());
  }
  return result;
}

std::uint32_t CKivScanMan::Open(std::uint32_t controlId) {
  const CKivScan* scan = GetAt(controlId);
  if (scan == nullptr) return 0;
  std::uint32_t result = deviceType_ == device_type::kLaser ? laser_.Open(scan->codes1D)
                                                           : static_cast<std::uint32_t>(imager_.Open(scan->codes1D, scan->codes2D));
  if (nfcOn_ != 0) {
    polling_ = scan->nfc.get();
    result = static_cast<std::uint32_t>(nfc_.StartPolling(polling_));
  }
  open_ = true;
  return result;
}

std::uint32_t CKivScanMan::Close() {
  if (Empty()) return 0;
  std::uint32_t result = static_cast<std::uint32_t>(deviceType_ == device_type::kLaser ? laser_.Close() : imager_.Close());
  if (nfcOn_ != 0) {
    polling_ = nullptr;
    result = static_cast<std::uint32_t>(nfc_.StopPolling());
  }
  open_ = false;
  return result;
}

int CKivScanMan::OnScan(win::UINT wParam, long lParam) {
  lastSource_ = static_cast<std::uint8_t>(lParam);
  presentedLast_ = TakePresented(lParam, presented_);
  if (presentedLast_) return 1;
  if (lParam == scan_source::kImager || lParam == scan_source::kNfc) return 1;
  return laser_.OnScan(wParam, lParam);
}

void CKivScanMan::OnScanEnd(win::UINT, long lParam) {
  if (lParam == scan_source::kNfc && nfcOn_ != 0 && polling_ != nullptr) nfc_.StartPolling(polling_);
}

long CKivScanMan::WindowProcHotKey(win::WPARAM wParam, win::LPARAM lParam) {
  if (deviceType_ == device_type::kImager) imager_.OnHotKey(wParam, lParam);
  return 0;
}

std::string_view CKivScanMan::LastRead() const {
  if (presentedLast_) return presented_;
  const auto bytes = [](const std::uint8_t* data, std::size_t n) {
    return std::string_view(reinterpret_cast<const char*>(data), n);
  };
  if (lastSource_ == scan_source::kImager) return bytes(imager_.Data(), imager_.Length());
  if (lastSource_ == scan_source::kNfc) return bytes(nfc_.Data(), nfc_.Length());
  return bytes(laser_.RawBytes(), laser_.RawLength());
}

void CKivScanMan::GetSplitText(std::u16string& text, const KIVSPLIT_& piece) const {
  text.clear();
  const std::string_view data = LastRead();
  const std::size_t to = std::min<std::size_t>(piece.to, data.size());
  if (piece.from == 0 || data.size() < piece.from || to < piece.from) return;
  const std::string bytes(data.substr(piece.from - 1u, to - piece.from + 1u));
  const std::string format =
      piece.format[0] != '\0' && FormatSuits(piece.format, piece.type) ? piece.format : kDefaultFormats[std::min<std::size_t>(piece.type, 8)];
  std::string number;
  switch (piece.type) {
    case 1:
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) | static_cast<std::uint8_t>(bytes[i + 1]) << 8));
      break;
    case 2:
      for (char b : bytes) number += FormatNumber(WithLongLong(format).c_str(), static_cast<std::uint8_t>(b));
      break;
    case 3: number = FormatNumber(WithLongLong(format).c_str(), ReadLittleEndian<std::uint16_t>(bytes)); break;
    case 4: number = FormatNumber(WithLongLong(format).c_str(), ReadLittleEndian<std::uint32_t>(bytes)); break;
    case 5: number = FormatNumber(WithLongLong(format).c_str(), ReadLittleEndian<std::int16_t>(bytes)); break;
    case 6: number = FormatNumber(WithLongLong(format).c_str(), ReadLittleEndian<std::int32_t>(bytes)); break;
    case 7: {
      char buffer[512];
      std::snprintf(buffer, sizeof buffer, format.c_str(), ReadLittleEndian<double>(bytes));
      number = buffer;
      break;
    }
    case 8:
      for (char b : bytes) number += FormatNumber("%02llX", static_cast<std::uint8_t>(b));
      break;
    default: {
      bool lossy = false;
      text = kiv::codepage::AnsiToUtf16(bytes, &lossy);
      if (lossy) text.clear();
      break;
    }
  }
  if (!number.empty()) text = kiv::text::Utf8ToUtf16(number);
  for (char16_t& c : text)
    if (c == u'\r' || c == u'\n') c = u' ';
  text.assign(TrimSpace(text));
}

void CKivScanMan::GetConvText(std::u16string& text, std::uint8_t type) const {
  KIVSPLIT_ whole;
  whole.from = 1;
  whole.to = static_cast<std::uint16_t>(std::min<std::size_t>(LastRead().size(), 0xFFFF));
  whole.type = type;
  GetSplitText(text, whole);
}

}  // namespace kiv::app
