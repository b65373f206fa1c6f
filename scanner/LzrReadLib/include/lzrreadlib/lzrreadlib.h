// LzrReadLib: the laser reader functions applications call. On a laser terminal each call goes
// to the terminal platform's laser library (which speaks to the laser driver); on an imager
// terminal the library serves the same calls itself over the imager library PictorLib.
//
// Results: 0 success; -2 a value out of range; -3 an argument the platform refuses; -6 the
// operation is not available here; -63741 the imager could not start; -63743 not open;
// -63744 busy (open); anything else as the platform's library answers. Reads come back as the
// laser driver's records (lzr/lzr_driver.h); the read notification is message 0x930.
#pragma once

#include <cstdint>

#include "platform/base/types.h"
#include "lzr/lzr_options.h"

extern "C" {

using LzrResult = std::int32_t;
using win::BYTE;
using win::DWORD;
using win::HWND;
using kiv::lzr::LzrOptions;

LzrResult LZROpen(HWND window, DWORD codes);
LzrResult LZRClose();

LzrResult LZRGetLED(BYTE* value);
LzrResult LZRSetLED(DWORD value);
LzrResult LZRGetBuzzer(BYTE* value);
LzrResult LZRSetBuzzer(DWORD value);
LzrResult LZRGetVibrator(DWORD* value);
LzrResult LZRSetVibrator(DWORD value);
LzrResult LZRGetSwingAngle(DWORD* value);
LzrResult LZRSetSwingAngle(DWORD value);
LzrResult LZRGetFocus(DWORD* value);
LzrResult LZRSetFocus(DWORD value);
LzrResult LZRGetScanningNotification(DWORD* flags, HWND* window);
LzrResult LZRSetScanningNotification(DWORD flags, HWND window);
LzrResult LZRGetLastEventStatus(DWORD* status);
LzrResult LZRGetScanningKey(DWORD* value);
LzrResult LZRSetScanningKey(DWORD value);
LzrResult LZRGetAllOptions(LzrOptions* options);
LzrResult LZRSetAllOptions(const LzrOptions* options);
LzrResult LZRSetDefaultSymbology();
LzrResult LZRSaveLogFile();
LzrResult LZRGets(BYTE* data, std::int32_t* code, BYTE* length);
LzrResult LZRGetStatus(DWORD* bytes, BYTE* count);
LzrResult LZRClearBuff();
LzrResult LZRGetBuffType(BYTE* value);
LzrResult LZRSetBuffType(DWORD value);
LzrResult LZRGetCheckCounter(DWORD* value);
LzrResult LZRSetCheckCounter(DWORD value);
LzrResult LZRGetScanningTimeout(DWORD* value);
LzrResult LZRSetScanningTimeout(DWORD value);
LzrResult LZRGetSuffixChar(BYTE* value);
LzrResult LZRSetSuffixChar(DWORD value);
LzrResult LZRGetScanningType(BYTE* value);
LzrResult LZRSetScanningType(DWORD value);
LzrResult LZRGetScanningCounter(DWORD* value);
LzrResult LZRSetScanningCounter(DWORD value);
LzrResult LZRGetMultiStepReading(BYTE* value);
LzrResult LZRSetMultiStepReading(DWORD value);
LzrResult LZRStartScanning(DWORD seconds);
LzrResult LZRStopScanning();
LzrResult LZRGetScanningCode(DWORD* mask);
LzrResult LZRSetScanningCode(DWORD mask);

// Per-code settings: enabled (the code's mask bit), then MIN, MAX, OUTFORMAT, CHKD, CHKCH.
#define KIV_LZR_CODE_GETTER(name) LzrResult name(DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch)
KIV_LZR_CODE_GETTER(LZRGetCode39Option);
KIV_LZR_CODE_GETTER(LZRGetNW7Option);
KIV_LZR_CODE_GETTER(LZRGetWPCAddonOption);
KIV_LZR_CODE_GETTER(LZRGetWPCOption);
KIV_LZR_CODE_GETTER(LZRGetUPCEAddonOption);
KIV_LZR_CODE_GETTER(LZRGetUPCEOption);
KIV_LZR_CODE_GETTER(LZRGetIDFOption);
KIV_LZR_CODE_GETTER(LZRGetITFOption);
KIV_LZR_CODE_GETTER(LZRGetCode93Option);
KIV_LZR_CODE_GETTER(LZRGetCode128Option);
KIV_LZR_CODE_GETTER(LZRGetMSIOption);
KIV_LZR_CODE_GETTER(LZRGetIATAOption);
KIV_LZR_CODE_GETTER(LZRGetRSS14Option);
KIV_LZR_CODE_GETTER(LZRGetRSSLimitedOption);
KIV_LZR_CODE_GETTER(LZRGetRSSExpandedOption);
KIV_LZR_CODE_GETTER(LZRGetRSS14StackedOption);
KIV_LZR_CODE_GETTER(LZRGetRSSExpandedStackedOption);
#undef KIV_LZR_CODE_GETTER

// Per-code setters: the enable value first (1 enables, 0 disables, anything else leaves the
// mask), then the fields each takes.
LzrResult LZRSetCode39Option(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch);
LzrResult LZRSetNW7Option(DWORD enable, DWORD min, DWORD max, DWORD outFormat);
LzrResult LZRSetNW7OptionEx(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch);
LzrResult LZRSetWPCAddonOption(DWORD enable, DWORD chkd);
LzrResult LZRSetWPCAddonOptionEx(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch);
LzrResult LZRSetWPCOption(DWORD enable, DWORD chkd);
LzrResult LZRSetWPCOptionEx(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch);
LzrResult LZRSetUPCEAddonOption(DWORD enable, DWORD chkd, DWORD chkch);
LzrResult LZRSetUPCEAddonOptionEx(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch);
LzrResult LZRSetUPCEOption(DWORD enable, DWORD chkd, DWORD chkch);
LzrResult LZRSetUPCEOptionEx(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch);
LzrResult LZRSetIDFOption(DWORD enable, DWORD min, DWORD max, DWORD chkd, DWORD chkch);
LzrResult LZRSetITFOption(DWORD enable, DWORD min, DWORD max, DWORD chkd, DWORD chkch);
LzrResult LZRSetCode93Option(DWORD enable, DWORD min, DWORD max, DWORD chkd);
LzrResult LZRSetCode128Option(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd);
LzrResult LZRSetMSIOption(DWORD enable, DWORD min, DWORD max, DWORD chkd, DWORD chkch);
LzrResult LZRSetIATAOption(DWORD enable, DWORD min, DWORD max, DWORD chkd);
LzrResult LZRSetRSS14Option(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch);
LzrResult LZRSetRSSLimitedOption(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch);
LzrResult LZRSetRSSExpandedOption(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch);
LzrResult LZRSetRSS14StackedOption(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd, DWORD chkch);
LzrResult LZRSetRSSExpandedStackedOption(DWORD enable, DWORD min, DWORD max, DWORD outFormat, DWORD chkd,
                                         DWORD chkch);

LzrResult LZRSaveConfigFile();
LzrResult LZRLoadConfigFile();
LzrResult LZRGetFilter(DWORD* value);
LzrResult LZRSetFilter(DWORD value);
LzrResult LZRGetFilterOnTimer(DWORD* value);
LzrResult LZRSetFilterOnTimer(DWORD value);
// Returns the byte taken (0 and code -1 when none waits).
LzrResult LZRGetc(std::int32_t* code);
LzrResult LZRGetDecodeLevel(DWORD* value);
LzrResult LZRSetDecodeLevel(DWORD value);
LzrResult LZRSaveCalibration();
LzrResult LZRGetGainControl(DWORD* value);
LzrResult LZRSetGainControl(DWORD value);
LzrResult LZRGetBarWidthAdjustment(DWORD* value);
LzrResult LZRSetBarWidthAdjustment(DWORD value);
LzrResult LZRGetMarginCheckRatio(DWORD* value);
LzrResult LZRSetMarginCheckRatio(DWORD value);
LzrResult LZRGetDecodeLearningMode(DWORD* value);
LzrResult LZRSetDecodeLearningMode(DWORD value);
LzrResult LZRSetDefaultSymbologyEx();
LzrResult LZRGetScannerInfo(DWORD value);
LzrResult LZRGetAvailableOptions(LzrOptions* options, DWORD first, DWORD second);
LzrResult LZRSaveConfigFileEx(const LzrOptions* options, DWORD value);
LzrResult LZRLoadConfigFileEx(LzrOptions* options, DWORD value);

}  // extern "C"
