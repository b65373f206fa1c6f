// GS1 DataBar Expanded: a symbol read in one scan (19), or a stacked symbol whose rows are
// collected over scans (25); 21 when its text lies outside the option's length limits.
#pragma once

#include <array>
#include <cstdint>

#include "databar_common.h"
#include "types.h"

namespace kiv::lzr::databar {

std::uint32_t DataBarExpandedDecode(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);

// The standard's character table: 17 modules, four odd and four even elements.
inline constexpr std::array<CharacterGroup, 5> kExpandedGroups{{
    {12, 5, 7, 2, 87, 4, 0},
    {10, 7, 5, 4, 52, 20, 348},
    {8, 9, 4, 5, 30, 52, 1388},
    {6, 11, 3, 6, 10, 104, 2948},
    {4, 13, 1, 8, 1, 204, 3988},
}};
static_assert(GroupsChain(kExpandedGroups, 4192));

// Finder patterns A to F, from the wide end.
inline constexpr std::array<FinderPattern, 6> kExpandedFinders{{
    {1, 8, 4, 1, 1}, {3, 6, 4, 1, 1}, {3, 4, 6, 1, 1}, {3, 2, 8, 1, 1}, {2, 6, 5, 1, 1}, {2, 2, 9, 1, 1},
}};
static_assert(FindersWellFormed(kExpandedFinders));

// The finder sequences for 2 to 11 finders, as finder values (A = 0 ... F = 5). A finder at an
// even place is printed wide end first, at an odd place wide end last.
inline constexpr std::size_t kMaxFinders = 11;
struct FinderSequence {
  int count;
  std::array<std::int8_t, kMaxFinders> finders;
};
inline constexpr std::array<FinderSequence, 10> kFinderSequences{{
    {2, {0, 0}},
    {3, {0, 1, 1}},
    {4, {0, 2, 1, 3}},
    {5, {0, 4, 1, 3, 2}},
    {6, {0, 4, 1, 3, 3, 5}},
    {7, {0, 4, 1, 3, 4, 5, 5}},
    {8, {0, 0, 1, 1, 2, 2, 3, 3}},
    {9, {0, 0, 1, 1, 2, 2, 3, 4, 4}},
    {10, {0, 0, 1, 1, 2, 2, 3, 4, 5, 5}},
    {11, {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5}},
}};

// Checksum weight of a character slot (2 x finder code + side; finder code = 2 x value + 1 for
// a finder printed wide end last): element j weighs W x 3^j modulo 211. Slot 0, the check
// character, adds nothing.
inline constexpr std::array<int, 24> kExpandedSlotWeights{0,   1,   20,  189, 193, 62,  185, 113,
                                                          150, 46,  76,  43,  16,  109, 70,  134,
                                                          148, 6,   120, 79,  103, 161, 55,  45};

}  // namespace kiv::lzr::databar
