// The codes the input checks return; each has its text in the family's message file.
#pragma once

#include <array>

#include "platform/base/types.h"

namespace qdcmn {

inline constexpr win::DWORD kErrNotEmpty = 0x80810001;
inline constexpr win::DWORD kErrTypeBase = 0x80810002;  // + data type 0-3
inline constexpr win::DWORD kErrChar = 0x80810006;
inline constexpr win::DWORD kErrMinLength = 0x80810007;
inline constexpr win::DWORD kErrMaxLength = 0x80810008;
inline constexpr win::DWORD kErrLengthList = 0x80810009;
inline constexpr win::DWORD kErrMinPlaces = 0x8081000A;
inline constexpr win::DWORD kErrMaxPlaces = 0x8081000B;
inline constexpr win::DWORD kErrPlacesList = 0x8081000C;
inline constexpr win::DWORD kErrMinValue = 0x8081000D;
inline constexpr win::DWORD kErrMaxValue = 0x8081000E;
inline constexpr win::DWORD kErrValueList = 0x8081000F;
inline constexpr win::DWORD kErrPrefixList = 0x80810010;
inline constexpr win::DWORD kErrZorome = 0x80810011;

inline constexpr std::array<win::DWORD, 17> kCheckCodes{
    kErrNotEmpty,   kErrTypeBase,      kErrTypeBase + 1, kErrTypeBase + 2, kErrTypeBase + 3, kErrChar,
    kErrMinLength,  kErrMaxLength,     kErrLengthList,   kErrMinPlaces,    kErrMaxPlaces,    kErrPlacesList,
    kErrMinValue,   kErrMaxValue,      kErrValueList,    kErrPrefixList,   kErrZorome};

}  // namespace qdcmn
