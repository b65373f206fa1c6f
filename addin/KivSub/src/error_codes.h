// The library's error codes. The add-in shows each through KivSub_GetMsg, so every one of them
// needs its text in KivMsgAM.ini.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace kiv::kivsub {

inline constexpr std::int32_t kNoLibPath = 2001;
inline constexpr std::int32_t kNoLinkProgram = 2002;
inline constexpr std::int32_t kMissingFile = 2003;
inline constexpr std::int32_t kCommandFileCopy = 2004;
inline constexpr std::int32_t kPreviewRunning = 2005;
inline constexpr std::int32_t kMasterCommandCreate = 2006;
inline constexpr std::int32_t kMasterCommandWrite = 2007;
inline constexpr std::int32_t kNoMasterFile = 2008;
inline constexpr std::int32_t kNavigatorNotStarted = 2009;
inline constexpr std::int32_t kPreviewNotStarted = 2010;
inline constexpr std::int32_t kGeneratorNotStarted = 2011;
inline constexpr std::int32_t kToolbarIconFailed = 2012;
inline constexpr std::int32_t kTrashFileMissing = 2013;
inline constexpr std::int32_t kTrashFailed = 2014;
inline constexpr std::int32_t kSortNotStarted = 2015;

inline constexpr std::array<std::int32_t, 15> kErrorCodes{
    kNoLibPath,          kNoLinkProgram,        kMissingFile,       kCommandFileCopy,     kPreviewRunning,
    kMasterCommandCreate, kMasterCommandWrite,  kNoMasterFile,      kNavigatorNotStarted, kPreviewNotStarted,
    kGeneratorNotStarted, kToolbarIconFailed,   kTrashFileMissing,  kTrashFailed,         kSortNotStarted};
static_assert(std::is_sorted(kErrorCodes.begin(), kErrorCodes.end()));

}  // namespace kiv::kivsub
