#include "learning.h"

#include <algorithm>
#include <cstring>

#include "bar_widths.h"
#include "decoder.h"
#include "passes.h"

namespace kiv::lzr {
namespace {

constexpr std::array<ParamRow, kParamRows> MakeBuiltInTable() {
  std::array<ParamRow, kParamRows> t{};
  constexpr std::uint32_t E = kParamEnd;
  const ParamRow rows[] = {
      {6, 0, 1, E},
      {4, 0, 1, 2, 3, 4, 5, 6, 7, E},
      {9, 1, 0, E},
      {3, 1, 0, E},
      {10, 1, 0, E},
      {8, 0, 1, 2, 3, 4, E},
      {1, 0, 1, 2, E},
      {7, 0, 7, 1, 5, 3, E},
      {5, 0, 1, 2, 3, 4, 5, E},
      {2, 1, 0, E},
      {0, 0, E},
      {E},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) t[i] = rows[i];
  return t;
}

constexpr std::array<ParamRow, kParamRows> kBuiltInTable = MakeBuiltInTable();

// The transforms and tolerance of one trial, applied to WorkCopy only when they change.
struct TrialState {
  bool filterApplied = false;
  std::uint32_t threshold = 0;
  bool adjustmentApplied = false;
  std::uint32_t adjustment = 0;
  std::size_t count = 0;  // elements of WorkCopy
};

template <class Table>
std::uint32_t Entry(const Table& table, std::uint32_t index) {
  return table[std::min<std::size_t>(index, table.size() - 1)];
}

// One trial with the current LearnParamSet; true for a read that counts.
bool RunTrial(Decoder& d, TrialState& s, ReadCandidate& candidate, const Element* start, const Element* end,
              const ReadBuffer& out, std::uint32_t* result) {
  const LearnParamSet& p = d.learning.params;
  const auto n = static_cast<std::size_t>(end - start);
  const std::uint32_t threshold = Entry(kFilterThresholds, p[param::kFilter]);
  if (!s.filterApplied || threshold != s.threshold) {
    s.count = FilterNarrowElements(static_cast<std::int32_t>(threshold), n, start, d.scratch.data());
    std::copy_n(d.scratch.begin(), s.count, d.workCopy.begin());
    s.filterApplied = true;
    s.threshold = threshold;
  }
  const std::uint32_t adjustment = Entry(kAdjustmentChoices, p[param::kAdjustment]);
  if (!s.adjustmentApplied || adjustment != s.adjustment) {
    // Works on WorkCopy as the earlier steps left it, over the filtered count.
    AdjustBarWidths(adjustment, d.barInfo, s.count, d.workCopy.data(), d.scratch.data());
    std::copy_n(d.scratch.begin(), s.count, d.workCopy.begin());
    s.adjustmentApplied = true;
    s.adjustment = adjustment;
  }
  d.toleranceSet = &kToleranceSets[std::min<std::size_t>(p[param::kToleranceSet], kToleranceSets.size() - 1)];
  std::uint32_t r = DecodeSecondPass(d, d.workCopy.data(), d.workCopy.data() + s.count, out);
  if (IsPlainEanUpc(static_cast<std::int32_t>(r)) && d.addonRoom >= 14) {
    HoldCandidate(candidate, static_cast<std::int32_t>(r), out, WithinCaller(d, d.symbolStart, start, end, false),
                  WithinCaller(d, d.symbolEnd, start, end, true));
    r = 0;
  }
  *result = r;
  return IsRead(r);
}

void MapPositions(Decoder& d, const Element* start, const Element* end) {
  d.symbolStart = WithinCaller(d, d.symbolStart, start, end, false);
  d.symbolEnd = WithinCaller(d, d.symbolEnd, start, end, true);
}

bool IsEmptySlot(const LearnParamSet& s) { return s[0] == kParamEnd; }

}  // namespace

const std::array<ParamRow, kParamRows>& BuiltInParamTable() { return kBuiltInTable; }

Learning::Learning() : table(kBuiltInTable) {
  for (auto& slot : recent) slot[0] = kParamEnd;
  LearnParamSet defaults{};
  for (std::size_t row = 0; row < kParamRows && kBuiltInTable[row][0] != kParamEnd; ++row) {
    if (kBuiltInTable[row][0] < defaults.size()) defaults[kBuiltInTable[row][0]] = kBuiltInTable[row][1];
  }
  recent[0] = defaults;
  params = defaults;
}

std::size_t Learning::RowCount() const {
  std::size_t n = 0;
  while (n < kParamRows && table[n][0] != kParamEnd) ++n;
  return n;
}

void HoldCandidate(ReadCandidate& candidate, std::int32_t code, const ReadBuffer& out, const Element* start,
                   const Element* end) {
  candidate.held = true;
  candidate.code = code;
  candidate.length = std::min<std::uint16_t>(*out.length, ReadCandidate::kDataBytes);
  candidate.length = static_cast<std::uint16_t>(std::min<std::size_t>(candidate.length, out.capacity));
  std::memcpy(candidate.data.data(), out.data, candidate.length);
  candidate.start = start;
  candidate.end = end;
}

std::int32_t SettleCandidate(Decoder& d, const ReadCandidate& candidate, std::int32_t r, const ReadBuffer& out) {
  if (!candidate.held || (Low16(static_cast<std::uint32_t>(r)) & (result::kAddon2 | result::kAddon5)) != 0) return r;
  if (r == candidate.code && *out.length == candidate.length &&
      std::memcmp(out.data, candidate.data.data(), candidate.length) == 0)
    return r;
  std::memcpy(out.data, candidate.data.data(), candidate.length);
  *out.length = candidate.length;
  d.symbolStart = candidate.start;
  d.symbolEnd = candidate.end;
  return candidate.code;
}

std::uint32_t DecodeLearnRecent(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  TrialState state;
  ReadCandidate candidate;
  std::uint32_t r = 0;
  for (std::size_t slot = 0; slot < kRecentSlotsUsed && !IsEmptySlot(d.learning.recent[slot]); ++slot) {
    d.learning.params = d.learning.recent[slot];
    if (RunTrial(d, state, candidate, start, end, out, &r)) {
      PromoteRecentSet(d.learning);
      MapPositions(d, start, end);
      break;
    }
  }
  return static_cast<std::uint32_t>(SettleCandidate(d, candidate, static_cast<std::int32_t>(r), out));
}

std::uint32_t DecodeLearnTable(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  Learning& l = d.learning;
  const std::size_t rows = l.RowCount();
  for (std::size_t row = 0; row < rows; ++row) l.counters[row] = std::max<std::uint32_t>(l.counters[row], 1);
  // A row's value at counter c; a counter cannot pass the row's end mark.
  const auto valueAt = [&](std::size_t row, std::uint32_t c) { return l.table[row][std::min<std::size_t>(c, 31)]; };
  const std::uint32_t noted = d.tickCount();
  TrialState state;
  ReadCandidate candidate;
  std::uint32_t r = 0;
  while (d.tickCount() - noted <= 4) {
    for (std::size_t row = 0; row < rows; ++row) {
      const std::uint32_t parameter = l.table[row][0];
      if (parameter < l.params.size()) l.params[parameter] = valueAt(row, l.counters[row]);
    }
    if (RunTrial(d, state, candidate, start, end, out, &r)) {
      PromoteRecentSet(l);
      PromoteWinningValue(l);
      std::fill_n(l.counters.begin(), rows, 0u);
      MapPositions(d, start, end);
      break;
    }
    // Advance the walk: the row in progress, or row 0.
    std::size_t row = 0;
    while (row < rows && l.counters[row] <= 1) ++row;
    if (row == rows) row = 0;
    if (valueAt(row, l.counters[row]) != kParamEnd) ++l.counters[row];
    if (valueAt(row, l.counters[row]) == kParamEnd) {
      ++l.counters[row + 1];  // for the last row: the end counter
      l.counters[row] = 1;
    }
    if (l.counters[rows] > 0) {
      std::fill_n(l.counters.begin(), rows + 1, 0u);
      break;
    }
  }
  return static_cast<std::uint32_t>(SettleCandidate(d, candidate, static_cast<std::int32_t>(r), out));
}

void PromoteRecentSet(Learning& l) {
  for (std::size_t i = 0; i < kRecentSlotsUsed; ++i) {
    if (l.recent[i] != l.params) continue;
    if (i > 0) std::swap(l.recent[i], l.recent[i - 1]);
    return;
  }
  for (std::size_t i = 0; i < kRecentSlotsUsed; ++i) {
    if (IsEmptySlot(l.recent[i])) {
      l.recent[i] = l.params;
      return;
    }
  }
  l.recent[kRecentSlotsUsed - 1] = l.params;
}

void PromoteWinningValue(Learning& l) {
  for (std::size_t row = 0; row < kParamRows && l.table[row][0] != kParamEnd; ++row) {
    const std::uint32_t parameter = l.table[row][0];
    if (parameter < 4 || parameter > 8) continue;
    for (std::size_t p = 2; p < l.table[row].size() && l.table[row][p] != kParamEnd; ++p) {
      if (l.table[row][p] == l.params[parameter]) {
        std::swap(l.table[row][p], l.table[row][p - 1]);
        break;
      }
    }
  }
}

}  // namespace kiv::lzr
