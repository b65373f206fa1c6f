#include "api_names.h"

namespace kiv::lzrreadlib {
namespace {

struct ApiRow {
  std::u16string_view exportName;  // empty: no export uses the row
  // Platforms 1 to 7: "=" the export's own name, "-" missing, else the name in that library.
  std::array<std::u16string_view, kLibraryPlatforms> names;
};

constexpr std::array<ApiRow, kOperations> kApiNames{{
    {u"LZROpen", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 0
    {u"LZRClose", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 1
    {u"LZRGetLED", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 2
    {u"LZRSetLED", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 3
    {u"LZRGetBuzzer", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 4
    {u"LZRSetBuzzer", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 5
    {u"LZRGetVibrator", {u"-", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 6
    {u"LZRSetVibrator", {u"-", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 7
    {u"LZRGetSwingAngle", {u"LZRGetSwing", u"LZRGetSwing", u"LZRGetSwing", u"LZRGetSwing", u"LZRGetSwing", u"-", u"-"}},  // 8
    {u"LZRSetSwingAngle", {u"LZRSetSwing", u"LZRSetSwing", u"LZRSetSwing", u"LZRSetSwing", u"LZRSetSwing", u"-", u"-"}},  // 9
    {u"LZRGetFocus", {u"=", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 10
    {u"LZRSetFocus", {u"=", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 11
    {u"LZRGetScanningNotification", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 12
    {u"LZRSetScanningNotification", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 13
    {u"LZRGetLastEventStatus", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 14
    {u"LZRGetScanningKey", {u"=", u"=", u"=", u"=", u"=", u"-", u"="}},  // 15
    {u"LZRSetScanningKey", {u"=", u"=", u"=", u"=", u"=", u"-", u"="}},  // 16
    {u"LZRGetAllOptions", {u"=", u"=", u"=", u"=", u"=", u"LZRGetScanningMode", u"LZRGetScanningMode"}},  // 17
    {u"LZRSetAllOptions", {u"=", u"=", u"=", u"=", u"=", u"LZRSetScanningMode", u"LZRSetScanningMode"}},  // 18
    {u"LZRSetDefaultSymbology", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 19
    {u"LZRSaveLogFile", {u"LZRIntLogRequest", u"LZRIntLogRequest", u"LZRIntLogRequest", u"LZRIntLogRequest", u"LZRIntLogRequest", u"LZRIntLogRequest", u"LZRIntLogRequest"}},  // 20
    {u"LZRGets", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 21
    {u"LZRGetStatus", {u"LZRGetStat", u"LZRGetStat", u"LZRGetStat", u"LZRGetStat", u"LZRGetStat", u"LZRGetStat", u"LZRGetStat"}},  // 22
    {u"LZRClearBuff", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 23
    {u"LZRGetBuffType", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 24
    {u"LZRSetBuffType", {u"=", u"=", u"=", u"=", u"=", u"LZRChangeBuffMode", u"LZRChangeBuffMode"}},  // 25
    {u"LZRGetCheckCounter", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 26
    {u"LZRSetCheckCounter", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 27
    {u"LZRGetScanningTimeout", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 28
    {u"LZRSetScanningTimeout", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 29
    {u"LZRGetSuffixChar", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 30
    {u"LZRSetSuffixChar", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 31
    {u"LZRGetScanningType", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 32
    {u"LZRSetScanningType", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 33
    {u"LZRGetScanningCounter", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 34
    {u"LZRSetScanningCounter", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 35
    {u"LZRGetMultiStepReading", {u"=", u"=", u"=", u"=", u"=", u"LZRGetModeReadAction", u"LZRGetModeReadAction"}},  // 36
    {u"LZRSetMultiStepReading", {u"=", u"=", u"=", u"=", u"=", u"LZRSetModeReadAction", u"LZRSetModeReadAction"}},  // 37
    {u"LZRStartScanning", {u"=", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 38
    {u"LZRStopScanning", {u"=", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 39
    {u"LZRGetScanningCode", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 40
    {u"LZRSetScanningCode", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 41
    {u"LZRGetCode39Option", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 42
    {u"LZRSetCode39Option", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 43
    {u"LZRGetNW7Option", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 44
    {u"LZRSetNW7Option", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 45
    {u"LZRGetWPCAddonOption", {u"=", u"=", u"=", u"=", u"=", u"LZRGetWPCAOption", u"LZRGetWPCAOption"}},  // 46
    {u"LZRSetWPCAddonOption", {u"=", u"=", u"=", u"=", u"=", u"LZRSetWPCAOption", u"LZRSetWPCAOption"}},  // 47
    {u"LZRSetWPCAddonOptionEx", {u"=", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 48
    {u"LZRGetWPCOption", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 49
    {u"LZRSetWPCOption", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 50
    {u"LZRSetWPCOptionEx", {u"=", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 51
    {u"LZRGetUPCEAddonOption", {u"=", u"=", u"=", u"=", u"=", u"LZRGetUPCAOption", u"LZRGetUPCAOption"}},  // 52
    {u"LZRSetUPCEAddonOption", {u"=", u"=", u"=", u"=", u"=", u"LZRSetUPCAOption", u"LZRSetUPCAOption"}},  // 53
    {u"LZRSetUPCEAddonOptionEx", {u"=", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 54
    {u"LZRGetUPCEOption", {u"=", u"=", u"=", u"=", u"=", u"LZRGetUPCOption", u"LZRGetUPCOption"}},  // 55
    {u"LZRSetUPCEOption", {u"=", u"=", u"=", u"=", u"=", u"LZRSetUPCOption", u"LZRSetUPCOption"}},  // 56
    {u"LZRSetUPCEOptionEx", {u"=", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 57
    {u"LZRGetIDFOption", {u"=", u"=", u"=", u"=", u"=", u"LZRGetIDF2o5Option", u"LZRGetIDF2o5Option"}},  // 58
    {u"LZRSetIDFOption", {u"=", u"=", u"=", u"=", u"=", u"LZRSetIDF2o5Option", u"LZRSetIDF2o5Option"}},  // 59
    {u"LZRGetITFOption", {u"=", u"=", u"=", u"=", u"=", u"LZRGetITF2o5Option", u"LZRGetITF2o5Option"}},  // 60
    {u"LZRSetITFOption", {u"=", u"=", u"=", u"=", u"=", u"LZRSetITF2o5Option", u"LZRSetITF2o5Option"}},  // 61
    {u"LZRGetCode93Option", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 62
    {u"LZRSetCode93Option", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 63
    {u"LZRGetCode128Option", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 64
    {u"LZRSetCode128Option", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 65
    {u"LZRGetMSIOption", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 66
    {u"LZRSetMSIOption", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 67
    {u"LZRGetIATAOption", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 68
    {u"LZRSetIATAOption", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 69
    {u"LZRGetRSS14Option", {u"=", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 70
    {u"LZRSetRSS14Option", {u"=", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 71
    {u"LZRGetRSSLimitedOption", {u"=", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 72
    {u"LZRSetRSSLimitedOption", {u"=", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 73
    {u"LZRGetRSSExpandedOption", {u"=", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 74
    {u"LZRSetRSSExpandedOption", {u"=", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 75
    {u"LZRSaveConfigFile", {u"=", u"=", u"=", u"=", u"=", u"LZRUpDateIniFileOption", u"LZRUpDateIniFileOption"}},  // 76
    {u"LZRLoadConfigFile", {u"=", u"=", u"=", u"=", u"=", u"LZRSetIniFileOption", u"LZRSetIniFileOption"}},  // 77
    {u"LZRGetFilter", {u"LZRGetFilterFunction", u"LZRGetFilterFunction", u"LZRGetFilterFunction", u"LZRGetFilterFunction", u"LZRGetFilterFunction", u"LZRGetFilterFunction", u"LZRGetFilterFunction"}},  // 78
    {u"LZRSetFilter", {u"LZRSetFilterFunction", u"LZRSetFilterFunction", u"LZRSetFilterFunction", u"LZRSetFilterFunction", u"LZRSetFilterFunction", u"LZRSetFilterFunction", u"LZRSetFilterFunction"}},  // 79
    {u"LZRGetFilterOnTimer", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 80
    {u"LZRSetFilterOnTimer", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 81
    {u"LZRGetc", {u"=", u"=", u"=", u"=", u"-", u"=", u"="}},  // 82
    {u"LZRGetDecodeLevel", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 83
    {u"LZRSetDecodeLevel", {u"=", u"=", u"=", u"=", u"=", u"=", u"="}},  // 84
    {u"LZRSaveCalibration", {u"=", u"=", u"=", u"=", u"=", u"-", u"-"}},  // 85
    {u"LZRGetGainControl", {u"=", u"=", u"=", u"=", u"-", u"-", u"-"}},  // 86
    {u"LZRSetGainControl", {u"=", u"=", u"=", u"=", u"-", u"-", u"-"}},  // 87
    {u"LZRGetBarWidthAdjustment", {u"=", u"=", u"=", u"=", u"-", u"-", u"-"}},  // 88
    {u"LZRSetBarWidthAdjustment", {u"=", u"=", u"=", u"=", u"-", u"-", u"-"}},  // 89
    {u"LZRGetMarginCheckRatio", {u"=", u"=", u"=", u"=", u"-", u"-", u"-"}},  // 90
    {u"LZRSetMarginCheckRatio", {u"=", u"=", u"=", u"=", u"-", u"-", u"-"}},  // 91
    {u"LZRGetDecodeLearningMode", {u"=", u"=", u"=", u"=", u"-", u"-", u"-"}},  // 92
    {u"LZRSetDecodeLearningMode", {u"=", u"=", u"=", u"=", u"-", u"-", u"-"}},  // 93
    {u"", {u"LZRSetDefaultSymbologyEx", u"LZRSetDefaultSymbologyEx", u"LZRSetDefaultSymbologyEx", u"LZRSetDefaultSymbologyEx", u"LZRSetDefaultSymbologyEx", u"LZRSetDefaultSymbologyEx", u"LZRSetDefaultSymbologyEx"}},  // 94
    {u"LZRGetRSS14StackedOption", {u"=", u"=", u"=", u"=", u"-", u"-", u"-"}},  // 95
    {u"LZRSetRSS14StackedOption", {u"=", u"=", u"=", u"=", u"-", u"-", u"-"}},  // 96
    {u"LZRGetRSSExpandedStackedOption", {u"=", u"=", u"=", u"=", u"-", u"-", u"-"}},  // 97
    {u"LZRSetRSSExpandedStackedOption", {u"=", u"=", u"=", u"=", u"-", u"-", u"-"}},  // 98
    {u"LZRGetScannerInfo", {u"=", u"=", u"-", u"=", u"-", u"-", u"-"}},  // 99
    {u"LZRSetNW7OptionEx", {u"=", u"=", u"-", u"=", u"-", u"-", u"-"}},  // 100
    {u"LZRSetDefaultSymbologyEx", {u"LZRSetDefaultSettings", u"LZRSetDefaultSettings", u"-", u"LZRSetDefaultSettings", u"-", u"-", u"-"}},  // 101
    {u"LZRGetAvailableOptions", {u"=", u"=", u"-", u"=", u"-", u"-", u"-"}},  // 102
    {u"LZRSaveConfigFileEx", {u"=", u"=", u"-", u"=", u"-", u"-", u"-"}},  // 103
    {u"LZRLoadConfigFileEx", {u"=", u"=", u"-", u"=", u"-", u"-", u"-"}},  // 104
}};

}  // namespace

std::u16string_view NameIn(Op op, std::size_t platform) {
  if (platform < 1 || platform > kLibraryPlatforms) return {};
  const ApiRow& row = kApiNames[static_cast<std::size_t>(op)];
  const std::u16string_view name = row.names[platform - 1];
  if (name == u"-") return {};
  return name == u"=" ? row.exportName : name;
}

}  // namespace kiv::lzrreadlib
