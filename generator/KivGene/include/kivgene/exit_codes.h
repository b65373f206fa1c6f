// The generator's results. Every operation returns 0 or one of these codes, and the first
// failure of a run becomes the process's exit code; the caller looks the number up in
// KivMsgAM.ini, so no other number may ever leave the program.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace kiv::gene {

inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kNoArgument = 3001;
inline constexpr std::int32_t kDesignIniMissing = 3002;
inline constexpr std::int32_t kAppIniCreate = 3007;
inline constexpr std::int32_t kAppIniWrite = 3008;
// "The [ADD_FIELD] values NAME, SIZE and DATA of AppSheet.ini do not list the same number of
// items." Records would be written with their values under the wrong columns.
inline constexpr std::int32_t kAddFieldMismatch = 3009;
inline constexpr std::int32_t kRecvScriptCreate = 3025;
inline constexpr std::int32_t kRecvScriptWrite = 3026;
inline constexpr std::int32_t kAppRecvCreate = 3027;
inline constexpr std::int32_t kAppRecvWrite = 3028;
inline constexpr std::int32_t kStagingCopy = 3031;
inline constexpr std::int32_t kTimeSetCreate = 3032;
inline constexpr std::int32_t kTimeSetWrite = 3033;
inline constexpr std::int32_t kDBDefCreate = 3034;
inline constexpr std::int32_t kDBDefWrite = 3035;
inline constexpr std::int32_t kDataSheetTwice = 3036;
inline constexpr std::int32_t kBadSheetName = 3037;
inline constexpr std::int32_t kBadFieldName = 3038;
inline constexpr std::int32_t kLookupSheetUnknown = 3043;
inline constexpr std::int32_t kOutputSheetUnknown = 3044;
inline constexpr std::int32_t kMTUsedCreate = 3045;
inline constexpr std::int32_t kMTUsedWrite = 3046;

inline constexpr std::array<std::int32_t, 22> kExitCodes{
    kOk,              kNoArgument,       kDesignIniMissing,   kAppIniCreate,       kAppIniWrite,
    kAddFieldMismatch, kRecvScriptCreate, kRecvScriptWrite, kAppRecvCreate,      kAppRecvWrite,       kStagingCopy,
    kTimeSetCreate,   kTimeSetWrite,     kDBDefCreate,        kDBDefWrite,         kDataSheetTwice,
    kBadSheetName,    kBadFieldName,     kLookupSheetUnknown, kOutputSheetUnknown, kMTUsedCreate,
    kMTUsedWrite};
static_assert(std::is_sorted(kExitCodes.begin(), kExitCodes.end()));

constexpr bool IsExitCode(std::int32_t code) {
  return std::binary_search(kExitCodes.begin(), kExitCodes.end(), code);
}

}  // namespace kiv::gene
