// Learning decode: retries a scan that the plain and customised passes missed with other decode
// parameters, first the sets that recently led to reads, then a walk through a table of
// parameter values within a 4 ms budget, promoting what wins.
#pragma once

#include <array>
#include <cstdint>

#include "types.h"

namespace kiv::lzr {

class Decoder;
struct ReadCandidate;

inline constexpr std::uint32_t kParamEnd = 0xFFFFFFFFu;
inline constexpr std::size_t kParamRows = 32;
inline constexpr std::size_t kRecentSlotsUsed = 6;

// Words 0-10 are the learning parameters; the rest stay 0.
using LearnParamSet = std::array<std::uint32_t, 32>;
// A row: {parameter, value 1, value 2, ..., kParamEnd}; the table ends at a row starting kParamEnd.
using ParamRow = std::array<std::uint32_t, 32>;

namespace param {
inline constexpr std::size_t kToleranceSet = 1;
inline constexpr std::size_t kGapTests = 2;        // NW-7, Code 39, 2 of 5, IATA: gap and space tests on
inline constexpr std::size_t kGuardTests = 3;      // EAN/UPC: guard ratios, UPC-E direction, add-on separator
inline constexpr std::size_t kThresholdRow = 4;    // row of the threshold factor tables
inline constexpr std::size_t kSpreadSource = 5;    // EAN/UPC spread-class source
inline constexpr std::size_t kClassifyOrder = 6;   // the classification method (EAN/UPC: 1 bars first)
inline constexpr std::size_t kAdjustment = 7;      // AdjustmentChoices index
inline constexpr std::size_t kFilter = 8;          // FilterThresholds index
inline constexpr std::size_t kWidthTest = 9;       // EAN/UPC character-to-character width test
inline constexpr std::size_t kRatioTests = 10;     // NW-7 ratio tests, interleaved 2 of 5 width bounds on
}  // namespace param

inline constexpr std::array<std::uint32_t, 5> kFilterThresholds{0, 40, 60, 80, 100};

struct Learning {
  Learning();  // the built-in table, zero counters, the default set in slot 0

  std::array<ParamRow, kParamRows> table{};             // working copy, reordered by promotion
  std::array<std::uint32_t, kParamRows + 1> counters{};  // one per row, then the end counter
  std::array<LearnParamSet, 32> recent{};                // slot empty when word 0 is kParamEnd
  LearnParamSet params{};                                // the set of the current trial

  std::size_t RowCount() const;
};

// The built-in parameter table.
const std::array<ParamRow, kParamRows>& BuiltInParamTable();

std::uint32_t DecodeLearnRecent(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);
std::uint32_t DecodeLearnTable(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);
void PromoteRecentSet(Learning& l);
void PromoteWinningValue(Learning& l);

// The text dumps of the working table and the recent sets, each at most kDumpBytes long.
inline constexpr std::size_t kDumpBytes = 2048;
std::size_t FormatParamTable(const Learning& l, char* text, std::size_t size);
std::size_t FormatRecentSets(const Learning& l, char* text, std::size_t size);
// Appends the dumps that "DecTblLog" asks for to \LzrDecTbl.txt and \LzrDecBak.txt.
void WriteLearningDumps(const Decoder& d);

// Settles a pass's held candidate against its result r: a flagged read or no candidate returns
// r; a read equal to the candidate returns r; otherwise the candidate is put back.
std::int32_t SettleCandidate(Decoder& d, const ReadCandidate& candidate, std::int32_t r, const ReadBuffer& out);
// Holds the current read (data cut to 32 bytes) with its positions.
void HoldCandidate(ReadCandidate& candidate, std::int32_t code, const ReadBuffer& out, const Element* start,
                   const Element* end);

}  // namespace kiv::lzr
