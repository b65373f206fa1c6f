// GS1 DataBar Limited (18): 42 elements between the guards, first data character, check
// character and last data character of 26, 18 and 26 modules, read in one scan either way.
#pragma once

#include <array>
#include <cstdint>

#include "databar_common.h"
#include "types.h"

namespace kiv::lzr::databar {

std::uint32_t DataBarLimitedDecode(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);

// The standard's data character table: seven odd and seven even elements of 26 modules.
inline constexpr std::array<CharacterGroup, 7> kLimitedGroups{{
    {17, 9, 6, 3, 6538, 28, 0},
    {13, 13, 5, 4, 875, 728, 183064},
    {9, 17, 3, 6, 28, 6454, 820064},
    {15, 11, 5, 4, 2415, 203, 1000776},
    {11, 15, 4, 5, 203, 2408, 1491021},
    {19, 7, 8, 1, 17094, 1, 1979845},
    {7, 19, 1, 8, 1, 16632, 1996939},
}};
static_assert(GroupsChain(kLimitedGroups, 2013571));

// The check character: cell 21 x V_odd + V_even of its twelve elements (odd and even each eight
// modules, none wider than three) for each checksum 0-88.
inline constexpr std::array<std::int16_t, 89> kLimitedCheckCells{
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,
    23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  45,  52,
    57,  63,  64,  65,  66,  73,  74,  75,  76,  77,  78,  79,  82,  126, 127, 128, 129, 130, 132, 141, 142, 143, 144,
    145, 146, 210, 211, 212, 213, 214, 215, 216, 217, 220, 316, 317, 318, 319, 320, 322, 323, 326, 337,
};

// Checksum weights of the two data characters' elements: 3^j and 3^(14+j) modulo 89.
inline constexpr std::array<std::array<int, 14>, 2> kLimitedWeights{{
    {1, 3, 9, 27, 81, 65, 17, 51, 64, 14, 42, 37, 22, 66},
    {20, 60, 2, 6, 18, 54, 73, 41, 34, 13, 39, 28, 84, 74},
}};

}  // namespace kiv::lzr::databar
