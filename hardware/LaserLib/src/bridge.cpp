#include "bridge.h"

#include <cstring>
#include <mutex>

#include "hwjournal/journal.h"
#include "platform/base/handles.h"
#include "platform/devices/device.h"
#include "platform/files/files.h"

using win::BYTE;
using win::DWORD;
using win::HWND;
using kiv::lzr::Code;
using kiv::lzr::LzrCodeOption;
using kiv::lzr::LzrCustomise;
using kiv::lzr::LzrOptions;
using kiv::lzr::LzrSettingsImage;
using kiv::lzr::Symbology;
using Result = std::int32_t;

namespace {

constexpr Result kNoDriver = kiv::lzr::kResourceMissing;
constexpr std::size_t kTwelveCodeRecord = 228;

struct Bridge {
  std::mutex lock;
  win::HANDLE device = win::INVALID_HANDLE_VALUE;
  HWND window = 0;
  bool session = false;
  bool loadPending = false;
  LzrSettingsImage loaded{};
  ~Bridge() {
    if (device != win::INVALID_HANDLE_VALUE) win::CloseHandle(device);
  }
};

Bridge& B() {
  static Bridge bridge;
  return bridge;
}

template <class T>
kiv::hwjournal::Arg Written(T value) {
  if constexpr (std::is_pointer_v<T>) return kiv::hwjournal::Arg(value == nullptr ? "null" : "&");
  else return kiv::hwjournal::Arg(static_cast<std::int64_t>(value));
}

template <class... A>
void Journal(const char* name, A... args) {
  kiv::hwjournal::Record("LaserLib", name, {Written(args)...});
}

// One control request; false when the driver cannot be reached.
bool Request(Code code, const void* in, DWORD inSize, void* out, DWORD outSize) {
  Bridge& b = B();
  std::lock_guard guard(b.lock);
  if (b.device == win::INVALID_HANDLE_VALUE)
    b.device = win::CreateFile(kiv::lzr::kDriverDevice, win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                               win::OPEN_EXISTING, 0, 0);
  if (b.device == win::INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  return win::DeviceIoControl(b.device, static_cast<DWORD>(code), const_cast<void*>(in), inSize, out, outSize,
                              &returned, nullptr) != 0;
}

Result Simple(Code code, const void* in = nullptr, DWORD inSize = 0) {
  std::int32_t result = 0;
  return Request(code, in, inSize, &result, sizeof result) ? result : kNoDriver;
}

bool GetOptions(LzrOptions* o) {
  std::array<BYTE, sizeof(LzrOptions) + 4> out{};
  if (!Request(Code::GetOptions, nullptr, 0, out.data(), static_cast<DWORD>(out.size()))) return false;
  std::memcpy(o, out.data(), sizeof *o);
  return true;
}

Result SetOptions(const LzrOptions& o) { return Simple(Code::SetOptions, &o, sizeof o); }

LzrCustomise GetCustomise() {
  LzrCustomise c{};
  Request(Code::GetCustomise, nullptr, 0, &c, sizeof c);
  return c;
}

template <class Change>
Result ChangeOptions(Change change) {
  LzrOptions o;
  if (!GetOptions(&o)) return kNoDriver;
  change(o);
  return SetOptions(o);
}

template <class Read>
Result ReadOptions(Read read) {
  LzrOptions o;
  if (!GetOptions(&o)) return kNoDriver;
  read(o);
  return 0;
}

Result ApplyImage(const LzrSettingsImage& image) {
  const Result r = SetOptions(image.options);
  if (r != 0) return r;
  return Simple(Code::SetCustomise, &image.customise, sizeof image.customise);
}

Result Defaults() {
  LzrSettingsImage image{};
  if (!Request(Code::Defaults, nullptr, 0, &image, sizeof image)) return kNoDriver;
  return ApplyImage(image);
}

LzrSettingsImage CurrentImage() {
  LzrSettingsImage image{};
  GetOptions(&image.options);
  image.customise = GetCustomise();
  return image;
}

// The session's notification window changes with a repeated open (the driver answers busy but
// keeps the window).
Result OpenSession(HWND window) {
  const std::array<DWORD, 3> in{window, 0, window};
  return Simple(Code::OpenSession, in.data(), sizeof in);
}

Result GetByte(std::uint8_t LzrOptions::*field, BYTE* value) {
  return ReadOptions([&](const LzrOptions& o) { *value = o.*field; });
}
Result SetByte(std::uint8_t LzrOptions::*field, DWORD value) {
  return ChangeOptions([&](LzrOptions& o) { o.*field = static_cast<std::uint8_t>(value); });
}
Result GetWord(std::uint32_t LzrOptions::*field, DWORD* value) {
  return ReadOptions([&](const LzrOptions& o) { *value = o.*field; });
}
Result SetWord(std::uint32_t LzrOptions::*field, DWORD value) {
  return ChangeOptions([&](LzrOptions& o) { o.*field = value; });
}

Result GetCode(Symbology s, DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return ReadOptions([&](const LzrOptions& o) {
    const LzrCodeOption& c = o.Code(s);
    *enabled = (o.readCode & kiv::lzr::MaskOf(s)) != 0 ? 1 : 0;
    *min = c.min;
    *max = c.max;
    *outFormat = c.outFormat;
    *chkd = c.chkd;
    *chkch = c.chkch;
  });
}

constexpr DWORD kKeep = 0xFFFFFFFFu;
Result SetCode(Symbology s, DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch) {
  return ChangeOptions([&](LzrOptions& o) {
    if (enable == 1) o.readCode |= kiv::lzr::MaskOf(s);
    if (enable == 0) o.readCode &= ~kiv::lzr::MaskOf(s);
    LzrCodeOption& c = o.Code(s);
    const auto put = [](std::uint8_t& field, DWORD v) {
      if (v != kKeep) field = static_cast<std::uint8_t>(v);
    };
    put(c.min, min);
    put(c.max, max);
    put(c.outFormat, outFormat);
    put(c.chkd, chkd);
    put(c.chkch, chkch);
  });
}

Result GetCustomiseWord(std::uint32_t LzrCustomise::*field, DWORD* value) {
  *value = GetCustomise().*field;
  return 0;
}

Result SetCustomiseWord(std::uint32_t LzrCustomise::*field, DWORD value) {
  LzrCustomise c = GetCustomise();
  c.*field = value;
  return Simple(Code::SetCustomise, &c, sizeof c);
}

bool TwelveCodes() { return kiv::laserlib::kPlatform == 6 || kiv::laserlib::kPlatform == 7; }

Result GetRecord(void* record) {
  LzrOptions o;
  if (!GetOptions(&o)) return kNoDriver;
  std::memcpy(record, &o, TwelveCodes() ? kTwelveCodeRecord : sizeof o);
  return 0;
}

Result SetRecord(const void* record) {
  if (!TwelveCodes()) {
    LzrOptions o;
    std::memcpy(&o, record, sizeof o);
    return SetOptions(o);
  }
  // The twelve-code record: the mask, twelve code records, the option bytes and six words.
  return ChangeOptions([&](LzrOptions& o) {
    const auto* in = static_cast<const BYTE*>(record);
    auto* to = reinterpret_cast<BYTE*>(&o);
    std::memcpy(to, in, 4 + 12 * 6);
    std::memcpy(to + 196, in + 196, kTwelveCodeRecord - 196);
  });
}

Result SaveImage(const LzrOptions* options) {
  LzrSettingsImage image = CurrentImage();
  if (options != nullptr) image.options = *options;
  return Simple(Code::SaveSettings, &image, sizeof image);
}

Result LoadImage(LzrSettingsImage* image) {
  *image = CurrentImage();
  std::int32_t result = 0;
  if (!Request(Code::LoadSettings, image, sizeof *image, &result, sizeof result)) return kNoDriver;
  return result;
}

}  // namespace

extern "C" {

Result LZROpen(HWND window, DWORD codes) {
  Journal("LZROpen", window, codes);
  if (codes != 0) ChangeOptions([&](LzrOptions& o) { o.readCode = codes; });
  // Window 0 keeps the window LZRSetScanningNotification gave, which callers that open with
  // (0, 0) rely on.
  if (window != 0) B().window = window;
  const Result r = OpenSession(B().window);
  if (r == 0) B().session = true;
  return r;
}

Result LZRClose() {
  Journal("LZRClose");
  B().session = false;
  return Simple(Code::CloseSession);
}

#define KIV_BYTE_OPTION(get, set, field)                 \
  Result get(BYTE* value) {                              \
    Journal(#get, value);                                \
    return GetByte(&LzrOptions::field, value);           \
  }                                                      \
  Result set(DWORD value) {                              \
    Journal(#set, value);                                \
    return SetByte(&LzrOptions::field, value);           \
  }
#define KIV_WORD_OPTION(get, set, field)                 \
  Result get(DWORD* value) {                             \
    Journal(#get, value);                                \
    return GetWord(&LzrOptions::field, value);           \
  }                                                      \
  Result set(DWORD value) {                              \
    Journal(#set, value);                                \
    return SetWord(&LzrOptions::field, value);           \
  }

KIV_BYTE_OPTION(LZRGetLED, LZRSetLED, ledCtrl)
KIV_BYTE_OPTION(LZRGetBuzzer, LZRSetBuzzer, buzzer)
KIV_BYTE_OPTION(LZRGetBuffType, LZRSetBuffType, outBuff)
KIV_BYTE_OPTION(LZRGetSuffixChar, LZRSetSuffixChar, endCode)
KIV_BYTE_OPTION(LZRGetScanningType, LZRSetScanningType, readMode)
KIV_BYTE_OPTION(LZRGetMultiStepReading, LZRSetMultiStepReading, multiStep)
KIV_BYTE_OPTION(LZRGetModeReadAction, LZRSetModeReadAction, multiStep)
KIV_WORD_OPTION(LZRGetVibrator, LZRSetVibrator, vibrator)
KIV_WORD_OPTION(LZRGetSwing, LZRSetSwing, swing)
KIV_WORD_OPTION(LZRGetFocus, LZRSetFocus, focus)
KIV_WORD_OPTION(LZRGetScanningKey, LZRSetScanningKey, key)
KIV_WORD_OPTION(LZRGetCheckCounter, LZRSetCheckCounter, cmpCnt)
KIV_WORD_OPTION(LZRGetScanningTimeout, LZRSetScanningTimeout, scanTime)
KIV_WORD_OPTION(LZRGetScanningCounter, LZRSetScanningCounter, readCnt)
KIV_WORD_OPTION(LZRGetScanningCode, LZRSetScanningCode, readCode)
KIV_WORD_OPTION(LZRGetFilterFunction, LZRSetFilterFunction, filterMode)
KIV_WORD_OPTION(LZRGetFilterOnTimer, LZRSetFilterOnTimer, filterCnt)
KIV_WORD_OPTION(LZRGetDecodeLevel, LZRSetDecodeLevel, level)
KIV_WORD_OPTION(LZRGetDecodeLearningMode, LZRSetDecodeLearningMode, learning)
#undef KIV_BYTE_OPTION
#undef KIV_WORD_OPTION

Result LZRChangeBuffMode(DWORD value) {
  Journal("LZRChangeBuffMode", value);
  return SetByte(&LzrOptions::outBuff, value);
}

Result LZRGetGainControl(DWORD* value) {
  Journal("LZRGetGainControl", value);
  return ReadOptions([&](const LzrOptions& o) { *value = o.gain; });
}

Result LZRSetGainControl(DWORD value) {
  Journal("LZRSetGainControl", value);
  return SetByte(&LzrOptions::gain, value);
}

Result LZRGetBarWidthAdjustment(DWORD* value) {
  Journal("LZRGetBarWidthAdjustment", value);
  return GetCustomiseWord(&LzrCustomise::barWidth, value);
}

Result LZRSetBarWidthAdjustment(DWORD value) {
  Journal("LZRSetBarWidthAdjustment", value);
  return SetCustomiseWord(&LzrCustomise::barWidth, value);
}

Result LZRGetMarginCheckRatio(DWORD* value) {
  Journal("LZRGetMarginCheckRatio", value);
  return GetCustomiseWord(&LzrCustomise::marginCheck, value);
}

Result LZRSetMarginCheckRatio(DWORD value) {
  Journal("LZRSetMarginCheckRatio", value);
  return SetCustomiseWord(&LzrCustomise::marginCheck, value);
}

Result LZRGetScanningNotification(DWORD* flags, HWND* window) {
  Journal("LZRGetScanningNotification", flags, window);
  *window = B().window;
  return ReadOptions([&](const LzrOptions& o) { *flags = o.notification; });
}

Result LZRSetScanningNotification(DWORD flags, HWND window) {
  Journal("LZRSetScanningNotification", flags, window);
  const Result r = SetWord(&LzrOptions::notification, flags);
  if (window != 0) {
    B().window = window;
    if (B().session) OpenSession(window);
  }
  return r;
}

Result LZRGetLastEventStatus(DWORD* status) {
  Journal("LZRGetLastEventStatus", status);
  std::array<DWORD, 2> out{};
  if (!Request(Code::LastStatus, nullptr, 0, out.data(), sizeof out)) return kNoDriver;
  *status = out[0];
  return 0;
}

Result LZRGetAllOptions(void* record) {
  Journal("LZRGetAllOptions", record);
  return GetRecord(record);
}
Result LZRSetAllOptions(const void* record) {
  Journal("LZRSetAllOptions", record);
  return SetRecord(record);
}
Result LZRGetScanningMode(void* record) {
  Journal("LZRGetScanningMode", record);
  return GetRecord(record);
}
Result LZRSetScanningMode(const void* record) {
  Journal("LZRSetScanningMode", record);
  return SetRecord(record);
}

Result LZRGetAvailableOptions(void* record, DWORD first, DWORD second) {
  Journal("LZRGetAvailableOptions", record, first, second);
  return Request(Code::OptionRanges, nullptr, 0, record, sizeof(LzrOptions)) ? 0 : kNoDriver;
}

Result LZRSetDefaultSymbology() {
  Journal("LZRSetDefaultSymbology");
  Bridge& b = B();
  if (b.loadPending) {
    b.loadPending = false;
    return ApplyImage(b.loaded);
  }
  return Defaults();
}

Result LZRSetDefaultSettings(DWORD value) {
  Journal("LZRSetDefaultSettings", value);
  return Defaults();
}

Result LZRSetDefaultSymbologyEx() {
  Journal("LZRSetDefaultSymbologyEx");
  return Defaults();
}

Result LZRIntLogRequest() {
  Journal("LZRIntLogRequest");
  return Simple(Code::DumpLogs);
}

Result LZRSaveCalibration() {
  Journal("LZRSaveCalibration");
  return Simple(Code::SaveCalibration);
}

Result LZRGets(BYTE* data, std::int32_t* code, BYTE* length) {
  Journal("LZRGets", data, code, length);
  kiv::lzr::TakenRecord taken{};
  if (!Request(Code::TakeRecord, nullptr, 0, &taken, sizeof taken)) return kNoDriver;
  std::memcpy(data, taken.data, sizeof taken.data);
  *code = taken.code;
  *length = static_cast<BYTE>(taken.length);
  return taken.result;
}

Result LZRGetStat(DWORD* bytes, BYTE* count) {
  Journal("LZRGetStat", bytes, count);
  std::array<DWORD, 3> out{};
  if (!Request(Code::CountRecords, nullptr, 0, out.data(), sizeof out)) return kNoDriver;
  *bytes = out[0];
  *count = static_cast<BYTE>(out[1]);
  return static_cast<Result>(out[2]);
}

Result LZRGetc(std::int32_t* code) {
  Journal("LZRGetc", code);
  std::array<DWORD, 2> out{};
  if (!Request(Code::TakeByte, nullptr, 0, out.data(), sizeof out)) return kNoDriver;
  *code = static_cast<std::int32_t>(out[1]);
  return static_cast<Result>(out[0]);
}

Result LZRClearBuff() {
  Journal("LZRClearBuff");
  return Simple(Code::ClearRing);
}

Result LZRStartScanning(DWORD seconds) {
  Journal("LZRStartScanning", seconds);
  return Simple(Code::StartProgramScan, &seconds, sizeof seconds);
}

Result LZRStopScanning() {
  Journal("LZRStopScanning");
  return Simple(Code::StopScan);
}

Result LZRSaveConfigFile() {
  Journal("LZRSaveConfigFile");
  return SaveImage(nullptr);
}
Result LZRUpDateIniFileOption() {
  Journal("LZRUpDateIniFileOption");
  return SaveImage(nullptr);
}

// The file is read now and applied by the defaults call that follows.
Result LZRLoadConfigFile() {
  Journal("LZRLoadConfigFile");
  const Result r = LoadImage(&B().loaded);
  B().loadPending = true;
  return r;
}
Result LZRSetIniFileOption() {
  Journal("LZRSetIniFileOption");
  const Result r = LoadImage(&B().loaded);
  B().loadPending = true;
  return r;
}

Result LZRSaveConfigFileEx(const void* record, DWORD value) {
  Journal("LZRSaveConfigFileEx", record, value);
  LzrOptions o;
  std::memcpy(&o, record, sizeof o);
  return SaveImage(&o);
}

Result LZRLoadConfigFileEx(void* record, DWORD value) {
  Journal("LZRLoadConfigFileEx", record, value);
  LzrSettingsImage image{};
  const Result r = LoadImage(&image);
  std::memcpy(record, &image.options, sizeof image.options);
  return r;
}

Result LZRGetScannerInfo(DWORD value) {
  Journal("LZRGetScannerInfo", value);
  std::array<BYTE, kiv::lzr::kVersionBlock> version{};
  return Request(Code::Version, nullptr, 0, version.data(), static_cast<DWORD>(version.size())) ? 0 : kNoDriver;
}

#define KIV_CODE_GETTER(name, symbology)                                                                \
  Result name(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {         \
    Journal(#name, enabled, min, max, outFormat, chkd, chkch);                                          \
    return GetCode(Symbology::symbology, enabled, min, max, outFormat, chkd, chkch);                    \
  }
KIV_CODE_GETTER(LZRGetCode39Option, Code39)
KIV_CODE_GETTER(LZRGetNW7Option, Nw7)
KIV_CODE_GETTER(LZRGetWPCAddonOption, WpcAddon)
KIV_CODE_GETTER(LZRGetWPCAOption, WpcAddon)
KIV_CODE_GETTER(LZRGetWPCOption, Wpc)
KIV_CODE_GETTER(LZRGetUPCEAddonOption, UpcEAddon)
KIV_CODE_GETTER(LZRGetUPCAOption, UpcEAddon)
KIV_CODE_GETTER(LZRGetUPCEOption, UpcE)
KIV_CODE_GETTER(LZRGetUPCOption, UpcE)
KIV_CODE_GETTER(LZRGetIDFOption, Industrial2of5)
KIV_CODE_GETTER(LZRGetIDF2o5Option, Industrial2of5)
KIV_CODE_GETTER(LZRGetITFOption, Interleaved2of5)
KIV_CODE_GETTER(LZRGetITF2o5Option, Interleaved2of5)
KIV_CODE_GETTER(LZRGetCode93Option, Code93)
KIV_CODE_GETTER(LZRGetCode128Option, Code128)
KIV_CODE_GETTER(LZRGetMSIOption, Msi)
KIV_CODE_GETTER(LZRGetIATAOption, Iata2of5)
KIV_CODE_GETTER(LZRGetRSS14Option, DataBar14)
KIV_CODE_GETTER(LZRGetRSSLimitedOption, DataBarLimited)
KIV_CODE_GETTER(LZRGetRSSExpandedOption, DataBarExpanded)
KIV_CODE_GETTER(LZRGetRSS14StackedOption, DataBar14Stacked)
KIV_CODE_GETTER(LZRGetRSSExpandedStackedOption, DataBarExpandedStacked)
#undef KIV_CODE_GETTER

#define KIV_CODE_SETTER6(name, symbology)                                                               \
  Result name(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch) {           \
    Journal(#name, enable, min, max, outFormat, chkd, chkch);                                           \
    return SetCode(Symbology::symbology, enable, min, max, outFormat, chkd, chkch);                     \
  }
KIV_CODE_SETTER6(LZRSetCode39Option, Code39)
KIV_CODE_SETTER6(LZRSetNW7OptionEx, Nw7)
KIV_CODE_SETTER6(LZRSetWPCAddonOptionEx, WpcAddon)
KIV_CODE_SETTER6(LZRSetWPCOptionEx, Wpc)
KIV_CODE_SETTER6(LZRSetUPCEAddonOptionEx, UpcEAddon)
KIV_CODE_SETTER6(LZRSetUPCEOptionEx, UpcE)
KIV_CODE_SETTER6(LZRSetRSS14Option, DataBar14)
KIV_CODE_SETTER6(LZRSetRSSLimitedOption, DataBarLimited)
KIV_CODE_SETTER6(LZRSetRSSExpandedOption, DataBarExpanded)
KIV_CODE_SETTER6(LZRSetRSS14StackedOption, DataBar14Stacked)
KIV_CODE_SETTER6(LZRSetRSSExpandedStackedOption, DataBarExpandedStacked)
#undef KIV_CODE_SETTER6

Result LZRSetNW7Option(DWORD enable, DWORD min, DWORD max, DWORD outFormat) {
  Journal("LZRSetNW7Option", enable, min, max, outFormat);
  return SetCode(Symbology::Nw7, enable, min, max, outFormat, kKeep, kKeep);
}

#define KIV_CODE_CHECK(name, symbology)                                 \
  Result name(DWORD enable, DWORD chkd) {                               \
    Journal(#name, enable, chkd);                                       \
    return SetCode(Symbology::symbology, enable, kKeep, kKeep, kKeep, chkd, kKeep); \
  }
KIV_CODE_CHECK(LZRSetWPCAddonOption, WpcAddon)
KIV_CODE_CHECK(LZRSetWPCAOption, WpcAddon)
KIV_CODE_CHECK(LZRSetWPCOption, Wpc)
#undef KIV_CODE_CHECK

#define KIV_CODE_CHECKS(name, symbology)                                \
  Result name(DWORD enable, DWORD chkd, DWORD chkch) {                  \
    Journal(#name, enable, chkd, chkch);                                \
    return SetCode(Symbology::symbology, enable, kKeep, kKeep, kKeep, chkd, chkch); \
  }
KIV_CODE_CHECKS(LZRSetUPCEAddonOption, UpcEAddon)
KIV_CODE_CHECKS(LZRSetUPCAOption, UpcEAddon)
KIV_CODE_CHECKS(LZRSetUPCEOption, UpcE)
KIV_CODE_CHECKS(LZRSetUPCOption, UpcE)
#undef KIV_CODE_CHECKS

#define KIV_CODE_LENGTHS_CHECKS(name, symbology)                                    \
  Result name(DWORD enable, DWORD min, DWORD max, DWORD chkd, DWORD chkch) {        \
    Journal(#name, enable, min, max, chkd, chkch);                                  \
    return SetCode(Symbology::symbology, enable, min, max, kKeep, chkd, chkch);     \
  }
KIV_CODE_LENGTHS_CHECKS(LZRSetIDFOption, Industrial2of5)
KIV_CODE_LENGTHS_CHECKS(LZRSetIDF2o5Option, Industrial2of5)
KIV_CODE_LENGTHS_CHECKS(LZRSetITFOption, Interleaved2of5)
KIV_CODE_LENGTHS_CHECKS(LZRSetITF2o5Option, Interleaved2of5)
KIV_CODE_LENGTHS_CHECKS(LZRSetMSIOption, Msi)
#undef KIV_CODE_LENGTHS_CHECKS

#define KIV_CODE_LENGTHS_CHECK(name, symbology)                                     \
  Result name(DWORD enable, DWORD min, DWORD max, DWORD chkd) {                     \
    Journal(#name, enable, min, max, chkd);                                         \
    return SetCode(Symbology::symbology, enable, min, max, kKeep, chkd, kKeep);     \
  }
KIV_CODE_LENGTHS_CHECK(LZRSetCode93Option, Code93)
KIV_CODE_LENGTHS_CHECK(LZRSetIATAOption, Iata2of5)
#undef KIV_CODE_LENGTHS_CHECK

Result LZRSetCode128Option(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd) {
  Journal("LZRSetCode128Option", enable, min, max, outFormat, chkd);
  return SetCode(Symbology::Code128, enable, min, max, outFormat, chkd, kKeep);
}

}  // extern "C"
