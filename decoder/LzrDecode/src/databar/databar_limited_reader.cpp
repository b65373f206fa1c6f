// DataBar Limited. Every start index is a candidate whose three characters must have the
// symbol's proportions; the check character (18 modules, last two elements one module each) is
// measured first and anchors the module widths of the data characters on either side. A
// candidate at an even index is read as scanned, at an odd index from its reversed widths (a
// symbol's first element is a space).
#include "databar_limited_reader.h"

#include <algorithm>

#include "decoder.h"

namespace kiv::lzr::databar {
namespace {

constexpr std::uint32_t kLogEntry = 29;
constexpr std::uint32_t kLogStep = 30;
constexpr std::uint32_t kRead = 18;
constexpr std::size_t kMaxLimitedAnalysed = 1000;
constexpr std::size_t kElements = 42;
constexpr std::int64_t kLinkage = 2015133531096;

constexpr bool CellsIncrease() {
  for (std::size_t i = 1; i < kLimitedCheckCells.size(); ++i)
    if (kLimitedCheckCells[i] <= kLimitedCheckCells[i - 1]) return false;
  return kLimitedCheckCells.back() < 21 * 21;
}
static_assert(CellsIncrease());

constexpr bool WeightsArePowersOfThree() {
  int w = 1;
  for (const auto& character : kLimitedWeights) {
    for (int weight : character) {
      if (weight != w) return false;
      w = w * 3 % 89;
    }
  }
  return true;
}
static_assert(WeightsArePowersOfThree());

using Modules14 = std::array<std::int64_t, 14>;

std::int64_t Rounded(std::uint64_t x, std::uint64_t moduleSize) {
  return static_cast<std::int64_t>(Divide(x * 1000 + moduleSize / 2, moduleSize));
}

// The check value 0-88 of the check character's module widths, or -1.
int CheckValue(const Modules14& m) {
  std::int32_t odd[6];
  std::int32_t even[6];
  std::int64_t oddSum = 0, evenSum = 0;
  for (int k = 0; k < 6; ++k) {
    if (m[2 * k] > 3 || m[2 * k + 1] > 3) return -1;
    odd[k] = static_cast<std::int32_t>(m[2 * k]);
    even[k] = static_cast<std::int32_t>(m[2 * k + 1]);
    oddSum += odd[k];
    evenSum += even[k];
  }
  if (oddSum != 8 || evenSum != 8) return -1;
  const int cell = 21 * WidthValue(odd, 6, 3, true) + WidthValue(even, 6, 3, false);
  const auto* found = std::lower_bound(kLimitedCheckCells.begin(), kLimitedCheckCells.end(), cell);
  if (found == kLimitedCheckCells.end() || *found != cell) return -1;
  return static_cast<int>(found - kLimitedCheckCells.begin());
}

// A data character's value, or -1; adds its weighted widths to the checksum.
std::int32_t DataCharacter(const Modules14& m, int which, std::int64_t& checksum) {
  std::int32_t odd[7];
  std::int32_t even[7];
  std::int64_t oddSum = 0, evenSum = 0, oddMax = 0, evenMax = 0;
  bool evenNarrow = false;
  for (int j = 0; j < 14; ++j) checksum += m[j] * kLimitedWeights[static_cast<std::size_t>(which)][j];
  checksum %= 89;
  for (int k = 0; k < 7; ++k) {
    oddSum += m[2 * k];
    evenSum += m[2 * k + 1];
    oddMax = std::max(oddMax, m[2 * k]);
    evenMax = std::max(evenMax, m[2 * k + 1]);
    evenNarrow = evenNarrow || m[2 * k + 1] == 1;
  }
  if (oddSum % 2 == 0 || oddSum < 7 || oddSum > 19) return -1;
  const auto* g = std::find_if(kLimitedGroups.begin(), kLimitedGroups.end(),
                               [&](const CharacterGroup& row) { return row.oddModules == oddSum; });
  // Widths beyond the row's widest elements have values outside the row: another row's values.
  if (evenSum != g->evenModules || !evenNarrow || oddMax > g->oddWidest || evenMax > g->evenWidest) return -1;
  for (int k = 0; k < 7; ++k) {
    odd[k] = static_cast<std::int32_t>(m[2 * k]);
    even[k] = static_cast<std::int32_t>(m[2 * k + 1]);
  }
  return g->first + WidthValue(odd, 7, g->oddWidest, true) * g->evenCombinations +
         WidthValue(even, 7, g->evenWidest, false);
}

// One candidate: widths x 100 in decode order and the three spans; the symbol value or a
// negative failure.
std::int64_t Candidate(Decoder& d, const std::uint64_t (&w)[kElements], std::uint64_t firstSpan, std::uint64_t checkSpan,
                 std::uint64_t lastSpan) {
  const std::uint64_t mc = checkSpan * 1000 / 18;
  if (mc == 0) return -1;
  const std::uint64_t lastPair = (w[26] + w[27]) * 1000;
  if (lastPair < 3 * mc / 2 || lastPair > 5 * mc / 2 || (w[24] + w[25]) * 1000 < 5 * mc / 2) return -1;

  Modules14 check{};
  check[13] = 1;
  for (int j = 12; j >= 0; --j) {
    check[j] = Rounded(w[14 + j] + w[15 + j], mc) - check[j + 1];
    if (check[j] < 1) return -2;
  }
  const int checkValue = CheckValue(check);
  if (checkValue < 0) {
    d.log.Append(kLogStep, 0, 0, 2);
    return -3;
  }

  std::int64_t checksum = 0;
  const std::uint64_t m1 = firstSpan * 1000 / 26;
  if (m1 == 0) return -4;
  Modules14 first{};
  first[13] = Rounded(w[13] + w[14], mc) - check[0];
  if (first[13] < 1) return -4;
  for (int j = 12; j >= 0; --j) {
    first[j] = Rounded(w[j] + w[j + 1], m1) - first[j + 1];
    if (first[j] < 1) return -4;
  }
  const std::int32_t firstValue = DataCharacter(first, 0, checksum);
  if (firstValue < 0) {
    d.log.Append(kLogStep, 0, 0, 3);
    return -5;
  }

  const std::uint64_t m2 = lastSpan * 1000 / 26;
  if (m2 == 0) return -6;
  Modules14 last{};
  last[0] = Rounded(w[27] + w[28], mc) - 1;
  if (last[0] < 1) return -6;
  for (int j = 1; j < 14; ++j) {
    last[j] = Rounded(w[27 + j] + w[28 + j], m2) - last[j - 1];
    if (last[j] < 1) return -6;
  }
  const std::int32_t lastValue = DataCharacter(last, 1, checksum);
  if (lastValue < 0) {
    d.log.Append(kLogStep, 0, 0, 4);
    return -7;
  }
  if (checksum != checkValue) {
    d.log.Append(kLogStep, static_cast<std::uint32_t>(checkValue), static_cast<std::uint32_t>(checksum), 5);
    return -8;
  }
  return std::int64_t{firstValue} * 2013571 + lastValue;
}

// The first candidate that reads: its text and start index.
int Scan(Decoder& d, const Element* w, std::size_t count, char (&text)[32], std::size_t& at) {
  if (count < kElements + 1) return 0;
  // The three spans of 14 elements from index i, moved along one element at a time.
  std::uint64_t spans[3] = {0, 0, 0};
  for (std::size_t k = 0; k < kElements; ++k) spans[k / 14] += w[1 + k];
  for (std::size_t i = 1;; ++i) {
    const std::uint64_t m = spans[1] * 100 / 18;
    const auto fits = [&](std::uint64_t span) { return 254 * m <= span * 1000 && span * 1000 <= 271 * m; };
    if (fits(spans[0]) && fits(spans[2])) {
      const bool reversed = i % 2 == 1;
      std::uint64_t widths[kElements];
      for (std::size_t k = 0; k < kElements; ++k)
        widths[k] = std::uint64_t{w[reversed ? i + kElements - 1 - k : i + k]} * 100;
      const std::uint64_t first = (reversed ? spans[2] : spans[0]) * 100;
      const std::uint64_t last = (reversed ? spans[0] : spans[2]) * 100;
      std::int64_t value = Candidate(d, widths, first, spans[1] * 100, last);
      if (value >= 0) {
        const bool linkage = value >= kLinkage;
        if (linkage) value -= kLinkage;
        GtinText(value, text);
        at = i;
        return linkage ? 2 : 1;
      }
    }
    if (i + kElements >= count) return 0;
    for (std::size_t k = 0; k < 3; ++k) spans[k] += std::uint64_t{w[i + 14 * (k + 1)]} - w[i + 14 * k];
  }
}

}  // namespace

std::uint32_t DataBarLimitedDecode(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  d.log.Append(kLogEntry);
  const std::size_t count = AnalysedCount(start, end, kMaxLimitedAnalysed);
  char text[32] = {};
  std::size_t at = 0;
  if (static_cast<std::size_t>(end - start) < kElements || count < kElements || Scan(d, start, count, text, at) == 0 ||
      !CopyRead(text, 16, d.options->Code(Symbology::DataBarLimited).outFormat == 1, out)) {
    d.log.Append(kLogStep, static_cast<std::uint32_t>(count), 0, 1);
    return 0;
  }
  d.symbolStart = Within(start, end, static_cast<std::int64_t>(at));
  d.symbolEnd = Within(start, end, static_cast<std::int64_t>(at + kElements));
  d.log.Append(kLogStep, *out.length, static_cast<std::uint32_t>(at), 0);
  return kRead;
}

}  // namespace kiv::lzr::databar
