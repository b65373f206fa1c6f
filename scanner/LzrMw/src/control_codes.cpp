// The control codes: each checks that its in and out blocks have the sizes it needs and refuses
// a short one without touching anything; the result of a request goes into the out block.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "lzrdecode/lzrdecode.h"
#include "lzrhw/lzrhw.h"
#include "option_tables.h"
#include "parts.h"
#include "priority.h"
#include "platform/machine/hostpath.h"

namespace kiv::lzrmw {
namespace {

using lzr::Code;
using lzr::LzrSettingsImage;

constexpr char kVersion[] = "Laser Scanner Driver 1.04.006";
constexpr std::uint32_t kVersionCharacters = 63;
constexpr std::uint32_t kImage = sizeof(LzrSettingsImage);
constexpr std::uint32_t kOptions = sizeof(LzrOptions);
constexpr std::uint32_t kCustomise = sizeof(LzrCustomise);

class Request {
 public:
  Request(std::uint8_t* in, std::uint32_t inSize, std::uint8_t* out, std::uint32_t outSize)
      : in_(in), inSize_(inSize), out_(out), outSize_(outSize) {}

  bool Fits(std::uint64_t inNeeded, std::uint64_t outNeeded) const {
    return (inNeeded == 0 || (in_ != nullptr && inSize_ >= inNeeded)) &&
           (outNeeded == 0 || (out_ != nullptr && outSize_ >= outNeeded));
  }
  std::uint32_t InWord(std::uint32_t at) const {
    std::uint32_t w;
    std::memcpy(&w, in_ + at, 4);
    return w;
  }
  void OutWord(std::uint32_t at, std::uint32_t w) { std::memcpy(out_ + at, &w, 4); }
  void OutResult(std::int32_t r) { OutWord(0, static_cast<std::uint32_t>(r)); }
  template <class T>
  T InAs(std::uint32_t at) const {
    T value;
    std::memcpy(&value, in_ + at, sizeof value);
    return value;
  }
  template <class T>
  void PutIn(std::uint32_t at, const T& value) { std::memcpy(in_ + at, &value, sizeof value); }
  template <class T>
  void PutOut(std::uint32_t at, const T& value) { std::memcpy(out_ + at, &value, sizeof value); }

  std::uint8_t* in() const { return in_; }
  std::uint32_t inSize() const { return inSize_; }
  std::uint8_t* out() const { return out_; }
  std::uint32_t outSize() const { return outSize_; }

 private:
  std::uint8_t* in_;
  std::uint32_t inSize_;
  std::uint8_t* out_;
  std::uint32_t outSize_;
};

// The wide file name of codes 63 and 64: it must end inside its 2048-byte field and name a place
// inside the device's file tree ("NULL" and, for code 64, the empty name are names too).
std::optional<std::u16string> FileNameOf(const Request& r) {
  std::u16string name;
  for (std::uint32_t at = 0; at + 2 <= lzr::kFileNameField; at += 2) {
    const char16_t c = static_cast<char16_t>(r.in()[at] | (r.in()[at + 1] << 8));
    if (c == u'\0') {
      if (name.empty() || name == u"NULL" || kiv::machine::Resolve(name)) return name;
      return std::nullopt;
    }
    name.push_back(c);
  }
  return std::nullopt;
}

void Settings(Code code, Request& r) {
  Driver& d = D();
  kiv::MutexLock request(d.requestLock);
  switch (code) {
    case Code::ValidateOptions: {
      if (!r.Fits(lzr::kValidationBlock, 4)) return;
      d.workOptions = r.InAs<LzrOptions>(0);
      d.refOptions = r.InAs<LzrOptions>(kOptions);
      d.workCustomise = r.InAs<LzrCustomise>(2 * kOptions);
      d.refCustomise = r.InAs<LzrCustomise>(2 * kOptions + kCustomise);
      r.OutResult(ValidateWorkingPair(d));
      r.PutIn(0, d.workOptions);
      r.PutIn(2 * kOptions, d.workCustomise);
      return;
    }
    case Code::SaveSettings:
      if (!r.Fits(kImage, 4)) return;
      r.OutResult(SaveSettings(r.InAs<LzrSettingsImage>(0)));
      return;
    case Code::LoadSettings: {
      if (!r.Fits(kImage, 4)) return;
      auto image = r.InAs<LzrSettingsImage>(0);
      r.OutResult(LoadSettings(d, image));
      r.PutIn(0, image);
      return;
    }
    case Code::SaveSettingsAs: {
      if (!r.Fits(lzr::kFileNameField + kImage, 4)) return;
      const auto name = FileNameOf(r);
      r.OutResult(name ? SaveSettingsAs(*name, r.InAs<LzrSettingsImage>(lzr::kFileNameField)) : lzr::kFileNotAvailable);
      return;
    }
    case Code::LoadSettingsFrom: {
      if (!r.Fits(lzr::kFileNameField + kImage, 4)) return;
      const auto name = FileNameOf(r);
      if (!name) {
        r.OutResult(lzr::kFileNotAvailable);
        return;
      }
      LzrSettingsImage image{};
      r.OutResult(LoadSettingsFrom(d, *name, image));
      r.PutIn(lzr::kFileNameField, image);
      return;
    }
    default:
      return;
  }
}

void DecodeWidths(Request& r) {
  if (!r.Fits(4, 8 + lzr::kDataCapacity)) return;
  const std::uint32_t n = r.InWord(0);
  if (!r.Fits(4 + 4ull * n, 0)) return;
  Driver& d = D();
  // The widths are copied: the caller's block need not be aligned for 32-bit reads.
  std::array<std::uint32_t, kMaxWidths + 1> widths;
  const std::uint32_t taken = std::min(n, kMaxWidths + 1);  // more than 1024 the decoder refuses
  std::memcpy(widths.data(), r.in() + 4, 4ull * taken);
  std::uint8_t data[lzr::kDataCapacity] = {};
  std::uint16_t length = 0;
  std::int32_t result;
  {
    kiv::MutexLock guard(d.settingsLock);
    result = Decode_Req(widths.data(), widths.data() + taken, data, &length, d.margins.noiseFilter,
                        d.margins.marginCount, d.margins.filterWidth);
  }
  r.OutWord(0, static_cast<std::uint32_t>(result));
  r.OutWord(4, length);
  std::memcpy(r.out() + 8, data, lzr::kDataCapacity);
}

}  // namespace

void Dispatch(std::uint32_t code32, std::uint8_t* in, std::uint32_t inSize, std::uint8_t* out, std::uint32_t outSize) {
  Driver& d = D();
  Request r(in, inSize, out, outSize);
  const Code code = static_cast<Code>(code32);
  switch (code) {
    case Code::OpenSession: {
      if (!r.Fits(12, 4)) return;
      std::int32_t result = OpenSession(r.InWord(0));
      d.notifyWindow = r.InWord(8);
      if (CurrentOptions().readMode == 2) result = StartProgramScan(0, 0);
      r.OutResult(result);
      return;
    }
    case Code::CloseSession:
      if (r.Fits(0, 4)) r.OutResult(CloseSession());
      return;
    case Code::StartProgramScan:
      if (r.Fits(4, 4)) r.OutResult(StartProgramScan(r.InWord(0), d.scanBlink));
      return;
    case Code::StopScan:
      if (r.Fits(0, 4)) r.OutResult(StopScan());
      return;
    case Code::SetOptions: {
      if (!r.Fits(kOptions, 4)) return;
      kiv::MutexLock guard(d.settingsLock);
      d.options = r.InAs<LzrOptions>(0);
      r.OutResult(lzr::kOk);
      return;
    }
    case Code::GetOptions:
      if (!r.Fits(0, kOptions + 4)) return;
      r.PutOut(0, CurrentOptions());
      r.OutWord(kOptions, 0);
      return;
    case Code::TakeRecord: {
      if (!r.Fits(0, sizeof(lzr::TakenRecord))) return;
      Log(39);
      lzr::TakenRecord taken{};
      d.ring.Take(taken.data, &taken.code, &taken.length);
      taken.result = lzr::kOk;
      r.PutOut(0, taken);
      Log(40);
      return;
    }
    case Code::CountRecords: {
      if (!r.Fits(0, 12)) return;
      std::uint32_t bytes = 0, count = 0;
      d.ring.Count(&bytes, &count);
      r.OutWord(0, bytes);
      r.OutWord(4, count);
      r.OutWord(8, 0);
      return;
    }
    case Code::ClearRing:
      if (!r.Fits(0, 4)) return;
      Log(43);
      d.ring.Clear();
      Log(44);
      r.OutResult(lzr::kOk);
      return;
    case Code::LastStatus:
      if (!r.Fits(0, 8)) return;
      r.OutWord(0, d.lastStatus);
      r.OutWord(4, 0);
      return;
    case Code::SaveCalibration:
      if (r.Fits(0, 4)) r.OutResult(SaveCalibration());
      return;
    case Code::CalibrateSwing: {
      if (!r.Fits(0, 68)) return;
      std::array<std::uint32_t, 12> presets{};
      const std::int32_t result = CalibrateSwing(presets.data());
      r.PutOut(0, presets);
      r.OutWord(64, static_cast<std::uint32_t>(result));
      return;
    }
    case Code::DumpLogs:
      if (r.Fits(0, 4)) r.OutResult(DumpLogs());
      return;
    case Code::CopyRing:
      if (r.Fits(0, sizeof(lzr::LzrReadRing))) r.PutOut(0, d.ring.Snapshot());
      return;
    case Code::LaserOn:
      LSCHwLaserOn();
      return;
    case Code::LaserOff:
      LSCHwLaserOff();
      return;
    case Code::ScanTestCapture: {
      if (!r.Fits(4, 4)) return;
      const std::uint32_t scans = r.InWord(0);
      if (!r.Fits(4, 4 + std::uint64_t{scans} * CaptureRecordLimit(d.scanTestForm))) return;
      const RaisedPriority raised;
      ScanTestCapture(scans, r.out());
      return;
    }
    case Code::SetCustomise: {
      if (!r.Fits(0, 4) || (inSize != 0 && in == nullptr)) return;
      const std::uint32_t n = std::min(inSize, kCustomise);
      kiv::MutexLock guard(d.settingsLock);
      if (n != 0) std::memcpy(&d.customise, in, n);  // an empty block may come without a buffer
      Decode_SetCustomise(in, n);
      r.OutResult(lzr::kOk);
      return;
    }
    case Code::GetCustomise: {
      if (outSize != 0 && out == nullptr) return;
      kiv::MutexLock guard(d.settingsLock);
      if (outSize != 0) std::memcpy(out, &d.customise, std::min(outSize, kCustomise));
      return;
    }
    case Code::TakeByte: {
      if (!r.Fits(0, 8)) return;
      Log(49);
      std::int32_t taken = 0;
      const std::uint8_t byte = d.ring.TakeByte(&taken);
      r.OutWord(0, byte);
      r.OutWord(4, static_cast<std::uint32_t>(taken));
      Log(50);
      return;
    }
    case Code::SetScanTestForm:
      if (!r.Fits(4, 4)) return;
      d.scanTestForm = r.InWord(0);
      LSCHwSetScanTestMode(d.scanTestForm);
      r.OutResult(lzr::kOk);
      return;
    case Code::GetScanTestForm:
      if (!r.Fits(0, 8)) return;
      r.OutWord(0, d.scanTestForm);
      r.OutWord(4, 0);
      return;
    case Code::SetSwing:
      if (!r.Fits(20, 4)) return;
      LSCHwSetSwing(r.InWord(0), r.InWord(4), r.InWord(8), r.InWord(12), r.InWord(16));
      r.OutResult(lzr::kOk);
      return;
    case Code::GetSwing: {
      if (!r.Fits(0, 24)) return;
      std::array<win::DWORD, 5> swing{};
      LSCHwGetSwing(swing.data());
      r.PutOut(0, swing);
      r.OutWord(20, 0);
      return;
    }
    case Code::SetMarginCheck:
      if (!r.Fits(1, 4)) return;
      LSCHwSetMarginCheck(in[0]);
      r.OutResult(lzr::kOk);
      return;
    case Code::GetMarginCheck: {
      if (!r.Fits(0, 8)) return;
      win::DWORD flag = 0;
      LSCHwGetMarginCheck(&flag);
      r.OutWord(0, flag);
      r.OutWord(4, 0);
      return;
    }
    case Code::SetFilterBypass:
      if (!r.Fits(4, 4)) return;
      d.filterBypass = r.InWord(0);
      r.OutResult(lzr::kOk);
      return;
    case Code::GetFilterBypass:
      if (r.Fits(0, 4)) r.OutWord(0, d.filterBypass);
      return;
    case Code::DecodeWidths:
      DecodeWidths(r);
      return;
    case Code::ValidateOptions:
    case Code::SaveSettings:
    case Code::LoadSettings:
    case Code::SaveSettingsAs:
    case Code::LoadSettingsFrom:
      Settings(code, r);
      return;
    case Code::FeatureSupported:
      if (r.Fits(4, 4)) r.OutResult(FeatureAnswer(r.InWord(0)));
      return;
    case Code::Version: {
      if (!r.Fits(0, lzr::kVersionBlock)) return;
      std::memset(out, 0, lzr::kVersionBlock);
      for (std::uint32_t i = 0; i < sizeof kVersion - 1 && i < kVersionCharacters; ++i) {
        const char16_t c = static_cast<char16_t>(kVersion[i]);
        std::memcpy(out + 2 * i, &c, 2);
      }
      return;
    }
    case Code::Defaults:
      if (r.Fits(0, kImage)) r.PutOut(0, DefaultImage());
      return;
    case Code::OptionRanges:
      if (r.Fits(0, kOptions)) r.PutOut(0, OptionRanges());
      return;
    case Code::SelectableValues:
      if (r.Fits(0, lzr::kSelectableValuesSize)) r.PutOut(0, SelectableValues());
      return;
    default:
      return;  // codes without a meaning leave everything as it was
  }
}

}  // namespace kiv::lzrmw
