// GS1 DataBar symbols for tests, built from character values: the element widths of a value are
// found by counting the valid width sets in order (apart from the decoder's width-to-value
// arithmetic), laid out with their finders and the check value the symbol's checksum gives.
// The character tables are the decoder's; the corpus made by zint confirms them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "symbols.h"

namespace kiv::lzr::testing {

// The widths of the value-th set (in increasing order) of `elements` widths totalling `modules`,
// none wider than widest; without noNarrow only sets holding a one-module width count.
std::vector<std::uint32_t> NthWidths(std::int64_t value, int modules, int elements, int widest, bool noNarrow);

// DataBar-14 from its 13-digit value (the linkage flag adds 10^13). The finder values follow
// from the checksum unless given.
struct DataBar14Symbol {
  std::vector<std::uint32_t> single;  // one row, from the left guard's bar to the right guard's bar
  std::vector<std::uint32_t> top;     // the stacked form's rows
  std::vector<std::uint32_t> bottom;
};
DataBar14Symbol DataBar14(double value, int leftFinder = -1, int rightFinder = -1);

// DataBar Limited from its value (the linkage flag adds 2015133531096).
std::vector<std::uint32_t> DataBarLimited(double value);

// DataBar Expanded from the 12-bit values of its data characters (positions 1 to S - 1); the
// check character gives S = values + 1 unless characters is given. Rows of at most pairsPerRow
// finder pairs (a stacked symbol), or one row.
std::vector<std::vector<std::uint32_t>> DataBarExpanded(const std::vector<int>& values, int pairsPerRow = 11,
                                                         int characters = 0);

// The 12-bit values of a bit string ("0" and "1"), padded with zeros to whole characters.
std::vector<int> CharacterValues(const std::string& bits);

// A general-purpose symbol (method "00"): the linkage flag, the method, the variable-length bits
// that fit, then the data bits.
std::vector<int> GeneralPurpose(const std::string& dataBits, bool linkage = false);

}  // namespace kiv::lzr::testing
