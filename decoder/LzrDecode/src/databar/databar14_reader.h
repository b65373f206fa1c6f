// GS1 DataBar-14: the single-row symbol read in one scan (17), and the stacked symbol whose
// two rows are collected over scans (24). The main pass hands the decoder the whole scan.
#pragma once

#include <array>
#include <cstdint>

#include "databar_common.h"
#include "types.h"

namespace kiv::lzr::databar {

std::uint32_t DataBar14Decode(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);

// The character tables of the standard, which the tests' symbol maker shares.
inline constexpr std::array<CharacterGroup, 5> kOutsideGroups{{
    {12, 4, 8, 1, 161, 1, 0},
    {10, 6, 6, 3, 80, 10, 161},
    {8, 8, 4, 5, 31, 34, 961},
    {6, 10, 3, 6, 10, 70, 2015},
    {4, 12, 1, 8, 1, 126, 2715},
}};
static_assert(GroupsChain(kOutsideGroups, 2841));

// Inside characters: the value is first + V_even x oddCombinations + V_odd.
inline constexpr std::array<CharacterGroup, 4> kInsideGroups{{
    {5, 10, 2, 7, 4, 84, 0},
    {7, 8, 4, 5, 20, 35, 336},
    {9, 6, 6, 3, 48, 10, 1036},
    {11, 4, 8, 1, 81, 1, 1516},
}};
static_assert(GroupsChain(kInsideGroups, 1597));

// The nine finder patterns in value order, from the wide end.
inline constexpr std::array<FinderPattern, 9> kDataBar14Finders{{
    {3, 8, 2, 1, 1}, {3, 5, 5, 1, 1}, {3, 3, 7, 1, 1}, {3, 1, 9, 1, 1}, {2, 7, 4, 1, 1},
    {2, 5, 6, 1, 1}, {2, 3, 8, 1, 1}, {1, 5, 7, 1, 1}, {1, 3, 9, 1, 1},
}};
static_assert(FindersWellFormed(kDataBar14Finders));

// Checksum weights of the four characters (left outside, left inside, right outside, right
// inside), elements from the character's outer end.
inline constexpr std::array<std::array<int, 8>, 4> kDataBar14Weights{{
    {1, 3, 9, 27, 2, 6, 18, 54},
    {4, 12, 36, 29, 8, 24, 72, 58},
    {16, 48, 65, 37, 32, 17, 51, 74},
    {64, 34, 23, 69, 49, 68, 46, 59},
}};

}  // namespace kiv::lzr::databar
