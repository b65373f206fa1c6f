#include "records.h"

#include "imager.h"

namespace kiv::lzrreadlib {
namespace {

constexpr std::size_t kCodesEnd12 = 4 + 12 * 6;   // the first twelve code records
constexpr std::size_t kCodesEnd17 = 4 + 17 * 6;   // all seventeen
constexpr std::size_t kTwelveCodeRecord = 228;    // ends after the six words of platforms 6 and 7
constexpr std::size_t kOptionBytes = 196;
constexpr std::size_t kRangesGroup = 190;

bool TwelveCodes(std::size_t platform) { return platform == 6 || platform == 7; }

// Copies the bytes both forms keep.
void CopyKept(std::size_t platform, const std::uint8_t* from, std::uint8_t* to) {
  std::memcpy(to, from, 4);
  if (TwelveCodes(platform)) {
    std::memcpy(to + 4, from + 4, kCodesEnd12 - 4);
    std::memcpy(to + kOptionBytes, from + kOptionBytes, kTwelveCodeRecord - kOptionBytes);
  } else {
    std::memcpy(to + 4, from + 4, kCodesEnd17 - 4);
    std::memcpy(to + kRangesGroup, from + kRangesGroup, sizeof(lzr::LzrOptions) - kRangesGroup);
  }
}

// The values the defaults export sets on a platform whose library lacks its own defaults.
struct PlatformDefaults {
  DWORD max39, maxNw7, maxItf, maxIdf, max93, max128, maxMsi, maxIata, minIata, suffix, timeout, keys;
};
constexpr std::array<PlatformDefaults, 11> kPlatformDefaults{{
    {},                                                 // unknown
    {},                                                 // 1
    {},                                                 // 2
    {47, 62, 92, 55, 77, 98, 69, 44, 4, 4, 3, 3},       // 3
    {52, 63, 94, 67, 70, 98, 57, 65, 4, 4, 3, 3},       // 4
    {49, 57, 94, 40, 77, 98, 40, 40, 4, 4, 3, 3},       // 5
    {38, 38, 40, 40, 40, 64, 40, 40, 1, 0, 4, 1},       // 6
    {38, 38, 40, 40, 40, 64, 40, 40, 1, 0, 4, 3},       // 7
    {},                                                 // 8
    {},                                                 // 9
    {},                                                 // 10
}};

void SetDefaultsThroughExports(const PlatformDefaults& v) {
  LZRSetLED(2);
  LZRSetBuzzer(1);
  LZRSetVibrator(0);
  LZRSetSwingAngle(0);
  LZRSetFocus(0);
  LZRSetScanningNotification(1, 0);
  LZRSetScanningKey(v.keys);
  LZRSetBuffType(0);
  LZRSetCheckCounter(3);
  LZRSetScanningTimeout(v.timeout);
  LZRSetSuffixChar(v.suffix);
  LZRSetScanningType(1);
  LZRSetScanningCounter(1);
  LZRSetMultiStepReading(0);
  LZRSetFilter(0);
  LZRSetFilterOnTimer(3);
  LZRSetGainControl(0);
  LZRSetDecodeLevel(0);
  LZRSetBarWidthAdjustment(0);
  LZRSetMarginCheckRatio(0);
  LZRSetDecodeLearningMode(0);
  LZRSetCode39Option(1, 2, v.max39, 0, 0, 1);
  LZRSetNW7Option(1, 2, v.maxNw7, 0);
  LZRSetWPCAddonOption(1, 1);
  LZRSetWPCAddonOptionEx(1, 10, 18, 0, 1, 1);
  LZRSetWPCOption(1, 1);
  LZRSetWPCOptionEx(1, 8, 13, 0, 1, 1);
  LZRSetUPCEAddonOption(1, 1, 1);
  LZRSetUPCEAddonOptionEx(1, 9, 12, 0, 1, 1);
  LZRSetUPCEOption(1, 1, 1);
  LZRSetUPCEOptionEx(1, 7, 7, 0, 1, 1);
  LZRSetITFOption(1, 4, v.maxItf, 1, 1);
  LZRSetIDFOption(1, 2, v.maxIdf, 1, 1);
  LZRSetCode93Option(1, 3, v.max93, 1);
  LZRSetCode128Option(1, 2, v.max128, 0, 1);
  LZRSetMSIOption(1, 1, v.maxMsi, 1, 1);
  LZRSetIATAOption(1, v.minIata, v.maxIata, 0);
  LZRSetRSS14Option(1, 14, 14, 0, 1, 1);
  LZRSetRSSLimitedOption(1, 14, 14, 0, 1, 1);
  LZRSetRSSExpandedOption(1, 1, 74, 0, 1, 1);
  LZRSetRSS14StackedOption(1, 14, 14, 0, 1, 1);
  LZRSetRSSExpandedStackedOption(1, 1, 74, 0, 1, 1);
}

}  // namespace

void FromPlatformRecord(std::size_t platform, const PlatformRecord& record, lzr::LzrOptions* options) {
  auto* to = reinterpret_cast<std::uint8_t*>(options);
  std::memset(to, 0, sizeof *options);
  CopyKept(platform, record.data(), to);
}

PlatformRecord ToPlatformRecord(std::size_t platform, const lzr::LzrOptions& options) {
  PlatformRecord record{};
  CopyKept(platform, reinterpret_cast<const std::uint8_t*>(&options), record.data());
  return record;
}

LzrResult SetDefaultSymbologyEx() {
  const Library& lib = Lib();
  const std::u16string_view ownDefaults = NameIn(Op::SetDefaultSymbologyEx, lib.platform);
  if (lib.laser != 0) {
    if (!ownDefaults.empty()) {
      if (const auto f = LibraryFunction<LzrResult (*)(DWORD)>(lib, ownDefaults)) return f(0);
    }
    SetDefaultsThroughExports(kPlatformDefaults[lib.platform]);
    return lzr::kOk;
  }
  if (lib.imagerBacked && !ownDefaults.empty()) return imager::ResetDefaults();
  return kUnavailable;
}

}  // namespace kiv::lzrreadlib
