#include "kivapp/kiv_lzr.h"

#include <algorithm>

#include "kivapp/reader_library.h"

namespace kiv::app {
namespace {

struct CodeName {
  std::uint32_t code;
  std::u16string_view name;
};
constexpr std::array<CodeName, 17> kCodeNames{{{0x1, u"CD39"},     {0x2, u"NW7"},     {0x4, u"WPA"},
                                               {0x8, u"WPC"},      {0x10, u"UPEA"},   {0x20, u"UPE"},
                                               {0x40, u"IDF"},     {0x80, u"ITF"},    {0x100, u"CD93"},
                                               {0x200, u"C128"},   {0x400, u"MSI"},   {0x800, u"IATA"},
                                               {0x1000, u"RS14"},  {0x2000, u"RLTD"}, {0x4000, u"REXP"},
                                               {0x8000, u"R14S"},  {0x10000, u"REXS"}}};

// A read as the library hands it over: at most 100 bytes.
constexpr std::size_t kReadBytes = 100;
// Left, right and centre triggers; the centre one alone when the platform refuses that.
constexpr win::DWORD kAllTriggers = 0x103;
constexpr win::DWORD kCentreTrigger = 0x100;

bool InSlots(int index) { return index >= 0 && index < CKivLZR::kSlots; }

}  // namespace

LzrFunctions BindLzrFunctions(const ReaderLibrary& library) {
  LzrFunctions f;
#define KIV_BIND(field) f.field = library.ByName<decltype(f.field)>("LZR" #field)
  KIV_BIND(SetScanningNotification);
  KIV_BIND(SetBuffType);
  KIV_BIND(SetScanningType);
  KIV_BIND(SetMultiStepReading);
  KIV_BIND(SetScanningCounter);
  KIV_BIND(SetScanningKey);
  KIV_BIND(SetScanningCode);
  KIV_BIND(Open);
  KIV_BIND(Close);
  KIV_BIND(GetStatus);
  KIV_BIND(Gets);
  KIV_BIND(ClearBuff);
  KIV_BIND(LoadConfigFile);
  KIV_BIND(SetDefaultSymbology);
#undef KIV_BIND
  return f;
}

CKivLZR::CKivLZR() : library_(std::make_unique<ReaderLibrary>(u"LzrReadLib.dll")), f_(BindLzrFunctions(*library_)) {}

CKivLZR::CKivLZR(const LzrFunctions& functions) : f_(functions) {}

CKivLZR::~CKivLZR() {
  if (open_ != 0) Close();
}

std::uint32_t CKivLZR::Setting(win::HWND window) {
  const auto call = [](auto f, auto... args) { return f != nullptr ? f(args...) : kNotAvailable; };
  if (call(f_.SetScanningNotification, win::DWORD{1}, window) != 0) return 1;
  if (call(f_.SetBuffType, win::DWORD{0}) != 0 || call(f_.SetScanningType, win::DWORD{1}) != 0 ||
      call(f_.SetMultiStepReading, win::DWORD{0}) != 0 || call(f_.SetScanningCounter, win::DWORD{1}) != 0)
    return 1;
  if (call(f_.SetScanningKey, kAllTriggers) != 0 && call(f_.SetScanningKey, kCentreTrigger) != 0) return 1;
  ClearBuf();
  return 0;
}

std::uint32_t CKivLZR::Open(std::uint32_t codeMask) {
  if (codeMask != 0 && f_.SetScanningCode != nullptr) f_.SetScanningCode(codeMask);
  open_ = 1;
  return static_cast<std::uint32_t>(f_.Open != nullptr ? f_.Open(0, 0) : kNotAvailable);
}

std::uint32_t CKivLZR::Close() {
  open_ = 0;
  return static_cast<std::uint32_t>(Call(f_.Close));
}

void CKivLZR::ClearBuf() {
  std::array<win::BYTE, 1024> scratch{};
  for (int i = 0; i < kSlots && f_.Gets != nullptr; ++i) {
    std::int32_t code = 0;
    win::BYTE length = 0;
    f_.Gets(scratch.data(), &code, &length);
  }
  Call(f_.ClearBuff);
}

int CKivLZR::OnScan(win::UINT status, long) {
  if (status != 1) {
    ClearBuf();
    return 0;
  }
  win::DWORD bytes = 0;
  win::BYTE count = 0;
  if (f_.GetStatus != nullptr) f_.GetStatus(&bytes, &count);
  count = std::min<win::BYTE>(count, kSlots);  // the library's ring holds nine; a larger count is not trusted
  texts_.fill(u"");
  codes_.fill(0);
  for (int j = 0; j < count && f_.Gets != nullptr; ++j) {
    std::array<win::BYTE, kReadBytes> data{};
    std::int32_t code = 0;
    win::BYTE length = 0;
    f_.Gets(data.data(), &code, &length);
    const std::size_t n = std::min<std::size_t>(length, data.size());
    for (std::size_t i = 0; i < n && data[i] != '\r' && data[i] != '\n'; ++i) texts_[j].push_back(data[i]);
    codes_[j] = static_cast<std::uint32_t>(code);
    if (j == 0) {
      rawLength_ = static_cast<std::uint16_t>(std::min(n, kRawBytes));
      raw_.fill(0);
      std::copy_n(data.begin(), rawLength_, raw_.begin());
    }
  }
  return count;
}

const char16_t* CKivLZR::GetText(int index) const { return InSlots(index) ? texts_[index].c_str() : u""; }

std::uint32_t CKivLZR::GetType(int index) const { return InSlots(index) ? codes_[index] : 0; }

std::u16string CKivLZR::GetTypeString(int index) const {
  const std::uint32_t code = GetType(index);
  for (const CodeName& c : kCodeNames)
    if (c.code == code) return std::u16string(c.name);
  return u"";
}

void CKivLZR::SetTriggerKey(const char16_t* letters) {
  const std::u16string_view text = letters != nullptr ? letters : u"";
  win::DWORD mask = 0;
  if (text.find(u'L') != text.npos) mask |= 0x1;
  if (text.find(u'R') != text.npos) mask |= 0x2;
  if (text.find(u'C') != text.npos) mask |= 0x100;
  if (f_.SetScanningKey != nullptr) f_.SetScanningKey(mask);
}

}  // namespace kiv::app
