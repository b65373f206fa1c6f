// The LZR exports. Each is the common shape of dispatch.h with its argument screen and its
// imager-backed behaviour; a few depart from it (records, the code mask of platforms 6 and 7,
// the defaults, and the imager-only answers).
#include <cstring>

#include "dispatch.h"
#include "imager.h"
#include "records.h"

using kiv::lzr::Symbology;
using kiv::lzrreadlib::AnyArgument;
using kiv::lzrreadlib::Forward;
using kiv::lzrreadlib::Op;
namespace imager = kiv::lzrreadlib::imager;

namespace {

bool SixOrSeven(std::size_t platform) { return platform == 6 || platform == 7; }

bool CodeMaskAllowed(std::size_t platform, DWORD mask) { return !SixOrSeven(platform) || (mask & 0x7000) == 0; }

bool ScanningKeyAllowed(std::size_t platform, DWORD keys) {
  if (platform >= 1 && platform <= 4) return (keys & 0x4) == 0;
  if (platform == 7) return (keys & 0x4) == 0;
  if (platform == 5) return (keys & 0x60) == 0;
  return true;
}

// Platforms 6 and 7 know twelve codes: the mask of all seventeen is theirs of twelve.
constexpr DWORD kAllCodes = 0x1FFFF;
constexpr DWORD kTwelveCodes = 4095;

std::size_t Platform() { return kiv::lzrreadlib::Lib().platform; }

}  // namespace

extern "C" {

LzrResult LZROpen(HWND window, DWORD codes) {
  return Forward(Op::Open, &LZROpen, [codes](std::size_t p) { return CodeMaskAllowed(p, codes); },
                 [=] { return imager::Open(window, codes); }, window, codes);
}

LzrResult LZRClose() { return Forward(Op::Close, &LZRClose, AnyArgument, [] { return imager::Close(); }); }

LzrResult LZRGetScanningNotification(DWORD* flags, HWND* window) {
  return Forward(Op::GetScanningNotification, &LZRGetScanningNotification, AnyArgument,
                 [=] { return imager::GetNotification(flags, window); }, flags, window);
}

LzrResult LZRSetScanningNotification(DWORD flags, HWND window) {
  return Forward(Op::SetScanningNotification, &LZRSetScanningNotification, AnyArgument,
                 [=] { return imager::SetNotification(flags, window); }, flags, window);
}

LzrResult LZRGetLastEventStatus(DWORD* status) {
  return Forward(Op::GetLastEventStatus, &LZRGetLastEventStatus, AnyArgument, [=] { return imager::LastStatus(status); },
                 status);
}

LzrResult LZRGetAllOptions(LzrOptions* options) {
  return kiv::lzrreadlib::GetRecord<LzrResult (*)(void*)>(Op::GetAllOptions, options, [=] { return imager::GetAll(options); },
                                    [](auto f, void* record) { return f(record); });
}

LzrResult LZRSetAllOptions(const LzrOptions* options) {
  return kiv::lzrreadlib::PutRecord<LzrResult (*)(const void*)>(Op::SetAllOptions, options, [=] { return imager::SetAll(options); },
                                    [](auto f, const void* record) { return f(record); });
}

LzrResult LZRGetAvailableOptions(LzrOptions* options, DWORD first, DWORD second) {
  return kiv::lzrreadlib::GetRecord<LzrResult (*)(void*, DWORD, DWORD)>(Op::GetAvailableOptions, options, [] { return kiv::lzr::kOk; },
                                    [=](auto f, void* record) { return f(record, first, second); });
}

LzrResult LZRSaveConfigFileEx(const LzrOptions* options, DWORD value) {
  return kiv::lzrreadlib::PutRecord<LzrResult (*)(const void*, DWORD)>(Op::SaveConfigFileEx, options, [] { return kiv::lzr::kOk; },
                                    [=](auto f, const void* record) { return f(record, value); });
}

LzrResult LZRLoadConfigFileEx(LzrOptions* options, DWORD value) {
  return kiv::lzrreadlib::GetRecord<LzrResult (*)(void*, DWORD)>(Op::LoadConfigFileEx, options, [] { return kiv::lzr::kOk; },
                                    [=](auto f, void* record) { return f(record, value); });
}

LzrResult LZRSetDefaultSymbology() {
  return Forward(Op::SetDefaultSymbology, &LZRSetDefaultSymbology, AnyArgument,
                 [] { return imager::SetDefaultSymbology(); });
}

LzrResult LZRSaveLogFile() { return Forward(Op::SaveLogFile, &LZRSaveLogFile, AnyArgument, [] { return kiv::lzr::kOk; }); }

LzrResult LZRGets(BYTE* data, std::int32_t* code, BYTE* length) {
  return Forward(Op::Gets, &LZRGets, AnyArgument, [=] { return imager::Gets(data, code, length); }, data, code, length);
}

LzrResult LZRGetStatus(DWORD* bytes, BYTE* count) {
  return Forward(Op::GetStatus, &LZRGetStatus, AnyArgument, [=] { return imager::GetStatus(bytes, count); }, bytes,
                 count);
}

LzrResult LZRClearBuff() { return Forward(Op::ClearBuff, &LZRClearBuff, AnyArgument, [] { return imager::ClearBuff(); }); }

LzrResult LZRStartScanning(DWORD seconds) {
  return Forward(Op::StartScanning, &LZRStartScanning, AnyArgument, [] { return imager::StartScanning(); }, seconds);
}

LzrResult LZRStopScanning() {
  return Forward(Op::StopScanning, &LZRStopScanning, AnyArgument, [] { return imager::StopScanning(); });
}

LzrResult LZRGetScanningCode(DWORD* mask) {
  const LzrResult r = Forward(Op::GetScanningCode, &LZRGetScanningCode, AnyArgument,
                              [=] { return imager::GetWord(&LzrOptions::readCode, mask); }, mask);
  if (SixOrSeven(Platform()) && mask != nullptr && *mask == kTwelveCodes) *mask = kAllCodes;
  return r;
}

LzrResult LZRSetScanningCode(DWORD mask) {
  if (SixOrSeven(Platform()) && mask == kAllCodes) mask = kTwelveCodes;
  return Forward(Op::SetScanningCode, &LZRSetScanningCode, [mask](std::size_t p) { return CodeMaskAllowed(p, mask); },
                 [=] { return imager::SetWord(&LzrOptions::readCode, mask, imager::SetRule::Busy); }, mask);
}

LzrResult LZRSaveConfigFile() {
  return Forward(Op::SaveConfigFile, &LZRSaveConfigFile, AnyArgument, [] { return kiv::lzr::kOk; });
}

LzrResult LZRLoadConfigFile() {
  return Forward(Op::LoadConfigFile, &LZRLoadConfigFile, AnyArgument, [] { return imager::LoadConfigFile(); });
}

LzrResult LZRGetc(std::int32_t* code) {
  return Forward(Op::Getc, &LZRGetc, AnyArgument, [=] { return imager::Getc(code); }, code);
}

LzrResult LZRSaveCalibration() {
  return Forward(Op::SaveCalibration, &LZRSaveCalibration, AnyArgument, [] { return kiv::lzr::kOk; });
}

LzrResult LZRGetGainControl(DWORD* value) {
  return Forward(Op::GetGainControl, &LZRGetGainControl, AnyArgument, [=] {
    BYTE gain = 0;
    imager::GetByte(&LzrOptions::gain, &gain);
    *value = gain;
    return kiv::lzr::kOk;
  }, value);
}

LzrResult LZRGetBarWidthAdjustment(DWORD* value) {
  return Forward(Op::GetBarWidthAdjustment, &LZRGetBarWidthAdjustment, AnyArgument, [=] {
    *value = 0;
    return kiv::lzr::kOk;
  }, value);
}

LzrResult LZRSetBarWidthAdjustment(DWORD value) {
  return Forward(Op::SetBarWidthAdjustment, &LZRSetBarWidthAdjustment, AnyArgument, [] { return imager::SetNothing(); },
                 value);
}

LzrResult LZRGetMarginCheckRatio(DWORD* value) {
  return Forward(Op::GetMarginCheckRatio, &LZRGetMarginCheckRatio, AnyArgument, [=] {
    *value = 1;
    return kiv::lzr::kOk;
  }, value);
}

LzrResult LZRSetMarginCheckRatio(DWORD value) {
  return Forward(Op::SetMarginCheckRatio, &LZRSetMarginCheckRatio, AnyArgument, [] { return imager::SetNothing(); },
                 value);
}

LzrResult LZRGetScannerInfo(DWORD value) {
  return Forward(Op::GetScannerInfo, &LZRGetScannerInfo, AnyArgument, [] { return kiv::lzr::kOk; }, value);
}

LzrResult LZRSetDefaultSymbologyEx() { return kiv::lzrreadlib::SetDefaultSymbologyEx(); }

LzrResult LZRGetLED(BYTE* value) {
  return Forward(Op::GetLED, &LZRGetLED, AnyArgument, [=] { return imager::GetByte(&LzrOptions::ledCtrl, value); }, value);
}

LzrResult LZRGetBuzzer(BYTE* value) {
  return Forward(Op::GetBuzzer, &LZRGetBuzzer, AnyArgument, [=] { return imager::GetByte(&LzrOptions::buzzer, value); }, value);
}

LzrResult LZRGetBuffType(BYTE* value) {
  return Forward(Op::GetBuffType, &LZRGetBuffType, AnyArgument, [=] { return imager::GetByte(&LzrOptions::outBuff, value); }, value);
}

LzrResult LZRGetSuffixChar(BYTE* value) {
  return Forward(Op::GetSuffixChar, &LZRGetSuffixChar, AnyArgument, [=] { return imager::GetByte(&LzrOptions::endCode, value); }, value);
}

LzrResult LZRGetScanningType(BYTE* value) {
  return Forward(Op::GetScanningType, &LZRGetScanningType, AnyArgument, [=] { return imager::GetByte(&LzrOptions::readMode, value); }, value);
}

LzrResult LZRGetMultiStepReading(BYTE* value) {
  return Forward(Op::GetMultiStepReading, &LZRGetMultiStepReading, AnyArgument, [=] { return imager::GetByte(&LzrOptions::multiStep, value); }, value);
}

LzrResult LZRSetLED(DWORD value) {
  return Forward(Op::SetLED, &LZRSetLED, AnyArgument,
                 [=] { return imager::SetByte(&LzrOptions::ledCtrl, value, imager::SetRule::Busy); }, value);
}

LzrResult LZRSetBuzzer(DWORD value) {
  return Forward(Op::SetBuzzer, &LZRSetBuzzer, AnyArgument,
                 [=] { return imager::SetByte(&LzrOptions::buzzer, value, imager::SetRule::Busy); }, value);
}

LzrResult LZRSetBuffType(DWORD value) {
  return Forward(Op::SetBuffType, &LZRSetBuffType, [value](std::size_t p) { return !SixOrSeven(p) || (value & 0xFF) != 4; },
                 [=] { return imager::SetByte(&LzrOptions::outBuff, value, imager::SetRule::WhileOpen); }, value);
}

LzrResult LZRSetSuffixChar(DWORD value) {
  return Forward(Op::SetSuffixChar, &LZRSetSuffixChar, [value](std::size_t p) { return !SixOrSeven(p) || (value & 0xFF) != 4; },
                 [=] { return imager::SetByte(&LzrOptions::endCode, value, imager::SetRule::Busy); }, value);
}

LzrResult LZRSetScanningType(DWORD value) {
  return Forward(Op::SetScanningType, &LZRSetScanningType, [value](std::size_t) { return (value & 0xFF) <= 1; },
                 [=] { return imager::SetByte(&LzrOptions::readMode, value, imager::SetRule::BusyZeroOrOne); }, value);
}

LzrResult LZRSetMultiStepReading(DWORD value) {
  return Forward(Op::SetMultiStepReading, &LZRSetMultiStepReading, AnyArgument,
                 [=] { return imager::SetByte(&LzrOptions::multiStep, value, imager::SetRule::BusyZeroOrOne); }, value);
}

LzrResult LZRSetGainControl(DWORD value) {
  return Forward(Op::SetGainControl, &LZRSetGainControl, AnyArgument,
                 [=] { return imager::SetByte(&LzrOptions::gain, value, imager::SetRule::Busy); }, value);
}

LzrResult LZRGetVibrator(DWORD* value) {
  return Forward(Op::GetVibrator, &LZRGetVibrator, AnyArgument, [=] { return imager::GetWord(&LzrOptions::vibrator, value); }, value);
}

LzrResult LZRGetSwingAngle(DWORD* value) {
  return Forward(Op::GetSwingAngle, &LZRGetSwingAngle, AnyArgument, [=] { return imager::GetWord(&LzrOptions::swing, value); }, value);
}

LzrResult LZRGetFocus(DWORD* value) {
  return Forward(Op::GetFocus, &LZRGetFocus, AnyArgument, [=] { return imager::GetWord(&LzrOptions::focus, value); }, value);
}

LzrResult LZRGetScanningKey(DWORD* value) {
  return Forward(Op::GetScanningKey, &LZRGetScanningKey, AnyArgument, [=] { return imager::GetWord(&LzrOptions::key, value); }, value);
}

LzrResult LZRGetCheckCounter(DWORD* value) {
  return Forward(Op::GetCheckCounter, &LZRGetCheckCounter, AnyArgument, [=] { return imager::GetWord(&LzrOptions::cmpCnt, value); }, value);
}

LzrResult LZRGetScanningTimeout(DWORD* value) {
  return Forward(Op::GetScanningTimeout, &LZRGetScanningTimeout, AnyArgument, [=] { return imager::GetWord(&LzrOptions::scanTime, value); }, value);
}

LzrResult LZRGetScanningCounter(DWORD* value) {
  return Forward(Op::GetScanningCounter, &LZRGetScanningCounter, AnyArgument, [=] { return imager::GetWord(&LzrOptions::readCnt, value); }, value);
}

LzrResult LZRGetFilter(DWORD* value) {
  return Forward(Op::GetFilter, &LZRGetFilter, AnyArgument, [=] { return imager::GetWord(&LzrOptions::filterMode, value); }, value);
}

LzrResult LZRGetFilterOnTimer(DWORD* value) {
  return Forward(Op::GetFilterOnTimer, &LZRGetFilterOnTimer, AnyArgument, [=] { return imager::GetWord(&LzrOptions::filterCnt, value); }, value);
}

LzrResult LZRGetDecodeLevel(DWORD* value) {
  return Forward(Op::GetDecodeLevel, &LZRGetDecodeLevel, AnyArgument, [=] { return imager::GetWord(&LzrOptions::level, value); }, value);
}

LzrResult LZRGetDecodeLearningMode(DWORD* value) {
  return Forward(Op::GetDecodeLearningMode, &LZRGetDecodeLearningMode, AnyArgument, [=] { return imager::GetWord(&LzrOptions::learning, value); }, value);
}

LzrResult LZRSetVibrator(DWORD value) {
  return Forward(Op::SetVibrator, &LZRSetVibrator, AnyArgument,
                 [=] { return imager::SetWord(&LzrOptions::vibrator, value, imager::SetRule::Busy); }, value);
}

LzrResult LZRSetSwingAngle(DWORD value) {
  return Forward(Op::SetSwingAngle, &LZRSetSwingAngle, AnyArgument,
                 [=] { return imager::SetWord(&LzrOptions::swing, value, imager::SetRule::Busy); }, value);
}

LzrResult LZRSetFocus(DWORD value) {
  return Forward(Op::SetFocus, &LZRSetFocus, AnyArgument,
                 [=] { return imager::SetWord(&LzrOptions::focus, value, imager::SetRule::Busy); }, value);
}

LzrResult LZRSetScanningKey(DWORD value) {
  return Forward(Op::SetScanningKey, &LZRSetScanningKey, [value](std::size_t p) { return ScanningKeyAllowed(p, value); },
                 [=] { return imager::SetWord(&LzrOptions::key, value, imager::SetRule::Busy); }, value);
}

LzrResult LZRSetCheckCounter(DWORD value) {
  return Forward(Op::SetCheckCounter, &LZRSetCheckCounter, AnyArgument,
                 [=] { return imager::SetWord(&LzrOptions::cmpCnt, value, imager::SetRule::Busy); }, value);
}

LzrResult LZRSetScanningTimeout(DWORD value) {
  return Forward(Op::SetScanningTimeout, &LZRSetScanningTimeout, AnyArgument,
                 [=] { return imager::SetWord(&LzrOptions::scanTime, value, imager::SetRule::Busy); }, value);
}

LzrResult LZRSetScanningCounter(DWORD value) {
  return Forward(Op::SetScanningCounter, &LZRSetScanningCounter, AnyArgument,
                 [=] { return imager::SetWord(&LzrOptions::readCnt, value, imager::SetRule::Busy); }, value);
}

LzrResult LZRSetFilter(DWORD value) {
  return Forward(Op::SetFilter, &LZRSetFilter, AnyArgument,
                 [=] { return imager::SetWord(&LzrOptions::filterMode, value, imager::SetRule::WhileOpen); }, value);
}

LzrResult LZRSetFilterOnTimer(DWORD value) {
  return Forward(Op::SetFilterOnTimer, &LZRSetFilterOnTimer, AnyArgument,
                 [=] { return imager::SetWord(&LzrOptions::filterCnt, value, imager::SetRule::WhileOpen); }, value);
}

LzrResult LZRSetDecodeLevel(DWORD value) {
  return Forward(Op::SetDecodeLevel, &LZRSetDecodeLevel, AnyArgument,
                 [=] { return imager::SetWord(&LzrOptions::level, value, imager::SetRule::BusyZeroOrOne); }, value);
}

LzrResult LZRSetDecodeLearningMode(DWORD value) {
  return Forward(Op::SetDecodeLearningMode, &LZRSetDecodeLearningMode, AnyArgument,
                 [=] { return imager::SetWord(&LzrOptions::learning, value, imager::SetRule::Busy); }, value);
}

LzrResult LZRGetCode39Option(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetCode39Option, &LZRGetCode39Option, AnyArgument,
                 [=] { return imager::GetCode(Symbology::Code39, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetNW7Option(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetNW7Option, &LZRGetNW7Option, AnyArgument,
                 [=] { return imager::GetCode(Symbology::Nw7, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetWPCAddonOption(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetWPCAddonOption, &LZRGetWPCAddonOption, AnyArgument,
                 [=] { return imager::GetCode(Symbology::WpcAddon, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetWPCOption(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetWPCOption, &LZRGetWPCOption, AnyArgument,
                 [=] { return imager::GetCode(Symbology::Wpc, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetUPCEAddonOption(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetUPCEAddonOption, &LZRGetUPCEAddonOption, AnyArgument,
                 [=] { return imager::GetCode(Symbology::UpcEAddon, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetUPCEOption(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetUPCEOption, &LZRGetUPCEOption, AnyArgument,
                 [=] { return imager::GetCode(Symbology::UpcE, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetIDFOption(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetIDFOption, &LZRGetIDFOption, AnyArgument,
                 [=] { return imager::GetCode(Symbology::Industrial2of5, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetITFOption(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetITFOption, &LZRGetITFOption, AnyArgument,
                 [=] { return imager::GetCode(Symbology::Interleaved2of5, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetCode93Option(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetCode93Option, &LZRGetCode93Option, AnyArgument,
                 [=] { return imager::GetCode(Symbology::Code93, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetCode128Option(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetCode128Option, &LZRGetCode128Option, AnyArgument,
                 [=] { return imager::GetCode(Symbology::Code128, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetMSIOption(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetMSIOption, &LZRGetMSIOption, AnyArgument,
                 [=] { return imager::GetCode(Symbology::Msi, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetIATAOption(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetIATAOption, &LZRGetIATAOption, AnyArgument,
                 [=] { return imager::GetCode(Symbology::Iata2of5, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetRSS14Option(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetRSS14Option, &LZRGetRSS14Option, AnyArgument,
                 [=] { return imager::GetCode(Symbology::DataBar14, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetRSSLimitedOption(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetRSSLimitedOption, &LZRGetRSSLimitedOption, AnyArgument,
                 [=] { return imager::GetCode(Symbology::DataBarLimited, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetRSSExpandedOption(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetRSSExpandedOption, &LZRGetRSSExpandedOption, AnyArgument,
                 [=] { return imager::GetCode(Symbology::DataBarExpanded, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetRSS14StackedOption(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetRSS14StackedOption, &LZRGetRSS14StackedOption, AnyArgument,
                 [=] { return imager::GetCode(Symbology::DataBar14Stacked, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRGetRSSExpandedStackedOption(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch) {
  return Forward(Op::GetRSSExpandedStackedOption, &LZRGetRSSExpandedStackedOption, AnyArgument,
                 [=] { return imager::GetCode(Symbology::DataBarExpandedStacked, enabled, min, max, outFormat, chkd, chkch); }, enabled, min,
                 max, outFormat, chkd, chkch);
}

LzrResult LZRSetCode39Option(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetCode39Option, &LZRSetCode39Option, AnyArgument,
                 [=] { return imager::SetCode(Symbology::Code39, enable, {min, max, outFormat, chkd, chkch}); }, enable, min, max, outFormat, chkd, chkch);
}

LzrResult LZRSetNW7Option(DWORD enable, DWORD min, DWORD max, DWORD outFormat) {
  return Forward(Op::SetNW7Option, &LZRSetNW7Option, AnyArgument,
                 [=] { return imager::SetCode(Symbology::Nw7, enable, {min, max, outFormat, {}, {}}); }, enable, min, max, outFormat);
}

LzrResult LZRSetNW7OptionEx(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetNW7OptionEx, &LZRSetNW7OptionEx, AnyArgument,
                 [=] { return imager::SetCode(Symbology::Nw7, enable, {min, max, outFormat, chkd, chkch}); }, enable, min, max, outFormat, chkd, chkch);
}

LzrResult LZRSetWPCAddonOption(DWORD enable, DWORD chkd) {
  return Forward(Op::SetWPCAddonOption, &LZRSetWPCAddonOption, AnyArgument,
                 [=] { return imager::SetCode(Symbology::WpcAddon, enable, {{}, {}, {}, chkd, {}}); }, enable, chkd);
}

LzrResult LZRSetWPCAddonOptionEx(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetWPCAddonOptionEx, &LZRSetWPCAddonOptionEx, AnyArgument,
                 [=] { return imager::SetCode(Symbology::WpcAddon, enable, {min, max, outFormat, chkd, chkch}); }, enable, min, max, outFormat, chkd, chkch);
}

LzrResult LZRSetWPCOption(DWORD enable, DWORD chkd) {
  return Forward(Op::SetWPCOption, &LZRSetWPCOption, AnyArgument,
                 [=] { return imager::SetCode(Symbology::Wpc, enable, {{}, {}, {}, chkd, {}}); }, enable, chkd);
}

LzrResult LZRSetWPCOptionEx(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetWPCOptionEx, &LZRSetWPCOptionEx, AnyArgument,
                 [=] { return imager::SetCode(Symbology::Wpc, enable, {min, max, outFormat, chkd, chkch}); }, enable, min, max, outFormat, chkd, chkch);
}

LzrResult LZRSetUPCEAddonOption(DWORD enable, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetUPCEAddonOption, &LZRSetUPCEAddonOption, AnyArgument,
                 [=] { return imager::SetCode(Symbology::UpcEAddon, enable, {{}, {}, {}, chkd, chkch}); }, enable, chkd, chkch);
}

LzrResult LZRSetUPCEAddonOptionEx(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetUPCEAddonOptionEx, &LZRSetUPCEAddonOptionEx, AnyArgument,
                 [=] { return imager::SetCode(Symbology::UpcEAddon, enable, {min, max, outFormat, chkd, chkch}); }, enable, min, max, outFormat, chkd, chkch);
}

LzrResult LZRSetUPCEOption(DWORD enable, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetUPCEOption, &LZRSetUPCEOption, AnyArgument,
                 [=] { return imager::SetCode(Symbology::UpcE, enable, {{}, {}, {}, chkd, chkch}); }, enable, chkd, chkch);
}

LzrResult LZRSetUPCEOptionEx(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetUPCEOptionEx, &LZRSetUPCEOptionEx, AnyArgument,
                 [=] { return imager::SetCode(Symbology::UpcE, enable, {min, max, outFormat, chkd, chkch}); }, enable, min, max, outFormat, chkd, chkch);
}

LzrResult LZRSetIDFOption(DWORD enable, DWORD min, DWORD max, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetIDFOption, &LZRSetIDFOption, AnyArgument,
                 [=] { return imager::SetCode(Symbology::Industrial2of5, enable, {min, max, {}, chkd, chkch}); }, enable, min, max, chkd, chkch);
}

LzrResult LZRSetITFOption(DWORD enable, DWORD min, DWORD max, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetITFOption, &LZRSetITFOption, AnyArgument,
                 [=] { return imager::SetCode(Symbology::Interleaved2of5, enable, {min, max, {}, chkd, chkch}); }, enable, min, max, chkd, chkch);
}

LzrResult LZRSetCode93Option(DWORD enable, DWORD min, DWORD max, DWORD chkd) {
  return Forward(Op::SetCode93Option, &LZRSetCode93Option, AnyArgument,
                 [=] { return imager::SetCode(Symbology::Code93, enable, {min, max, {}, chkd, {}}); }, enable, min, max, chkd);
}

LzrResult LZRSetCode128Option(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd) {
  return Forward(Op::SetCode128Option, &LZRSetCode128Option, AnyArgument,
                 [=] { return imager::SetCode(Symbology::Code128, enable, {min, max, outFormat, chkd, {}}); }, enable, min, max, outFormat, chkd);
}

LzrResult LZRSetMSIOption(DWORD enable, DWORD min, DWORD max, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetMSIOption, &LZRSetMSIOption, AnyArgument,
                 [=] { return imager::SetCode(Symbology::Msi, enable, {min, max, {}, chkd, chkch}); }, enable, min, max, chkd, chkch);
}

LzrResult LZRSetIATAOption(DWORD enable, DWORD min, DWORD max, DWORD chkd) {
  return Forward(Op::SetIATAOption, &LZRSetIATAOption, AnyArgument,
                 [=] { return imager::SetCode(Symbology::Iata2of5, enable, {min, max, {}, chkd, {}}); }, enable, min, max, chkd);
}

LzrResult LZRSetRSS14Option(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetRSS14Option, &LZRSetRSS14Option, AnyArgument,
                 [=] { return imager::SetCode(Symbology::DataBar14, enable, {min, max, outFormat, chkd, chkch}); }, enable, min, max, outFormat, chkd, chkch);
}

LzrResult LZRSetRSSLimitedOption(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetRSSLimitedOption, &LZRSetRSSLimitedOption, AnyArgument,
                 [=] { return imager::SetCode(Symbology::DataBarLimited, enable, {min, max, outFormat, chkd, chkch}); }, enable, min, max, outFormat, chkd, chkch);
}

LzrResult LZRSetRSSExpandedOption(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetRSSExpandedOption, &LZRSetRSSExpandedOption, AnyArgument,
                 [=] { return imager::SetCode(Symbology::DataBarExpanded, enable, {min, max, outFormat, chkd, chkch}); }, enable, min, max, outFormat, chkd, chkch);
}

LzrResult LZRSetRSS14StackedOption(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetRSS14StackedOption, &LZRSetRSS14StackedOption, AnyArgument,
                 [=] { return imager::SetCode(Symbology::DataBar14Stacked, enable, {min, max, outFormat, chkd, chkch}); }, enable, min, max, outFormat, chkd, chkch);
}

LzrResult LZRSetRSSExpandedStackedOption(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch) {
  return Forward(Op::SetRSSExpandedStackedOption, &LZRSetRSSExpandedStackedOption, AnyArgument,
                 [=] { return imager::SetCode(Symbology::DataBarExpandedStacked, enable, {min, max, outFormat, chkd, chkch}); }, enable, min, max, outFormat, chkd, chkch);
}

}  // extern "C"
