// Code 128. A character is six elements of eleven modules, each one to four modules wide, told
// apart by its first four edge-to-edge distances (two to seven modules); the start character
// is measured on its last four distances, as its first bar lies next to the quiet zone. The
// stop carries a seventh element, a two-module termination bar. Characters follow without a
// gap; there is no retry at another offset and no trailing quiet-zone test.
#include "code128_reader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "code128_text.h"
#include "decoder.h"
#include "learning.h"
#include "linear_common.h"

namespace kiv::lzr::linear {
namespace {

constexpr std::uint32_t kLogEdges = 17;    // steps under 18
constexpr std::uint32_t kLogModules = 49;  // steps under 50 and 18
constexpr std::uint32_t kLogStep = 18;
constexpr std::uint8_t kNoValue = 0xFF;
constexpr std::uint8_t kStop = 106;
constexpr std::size_t kValueBuffer = 120;
constexpr std::uint64_t kMaxCharWidth = 65535;
constexpr std::uint16_t kPatterns = 2700;

// The 107 characters in value order as module widths; 103-105 the starts A, B, C, 106 the stop
// (its termination bar left out).
constexpr std::array<const char*, 107> kModules{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213", "221312",
    "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132", "221231", "213212",
    "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321", "232121",
    "111323", "131123", "131321", "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",
    "132131", "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131", "311123",
    "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224", "111422", "121124",
    "121421", "141122", "141221", "112214", "112412", "122114", "122411", "142112", "142211", "241211", "221114",
    "413111", "241112", "134111", "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "233111"};

// The pattern of four edge distances in modules (2 to 7): three bits each, the first highest.
constexpr std::uint16_t PatternOf(const std::uint32_t* distances) {
  std::uint16_t p = 0;
  for (int i = 0; i < 4; ++i) p = static_cast<std::uint16_t>(p * 8 + (distances[i] - 2));
  return p;
}

constexpr std::uint16_t PatternOfModules(const char* m, int first) {
  std::uint32_t t[4]{};
  for (int i = 0; i < 4; ++i) t[i] = static_cast<std::uint32_t>(m[first + i] - '0' + m[first + i + 1] - '0');
  return PatternOf(t);
}

constexpr std::array<std::uint8_t, kPatterns> MakeCharTable() {
  std::array<std::uint8_t, kPatterns> t{};
  for (auto& v : t) v = kNoValue;
  for (std::size_t value = 0; value < kModules.size(); ++value) t[PatternOfModules(kModules[value], 0)] =
      static_cast<std::uint8_t>(value);
  t[0x202] = kStop;  // distances 3, 2, 2, 4: the stop seen from its termination bar
  return t;
}

constexpr bool EveryCharacterIsElevenModulesAndUnique() {
  std::array<bool, kPatterns> seen{};
  for (const char* m : kModules) {
    std::uint32_t sum = 0;
    for (int i = 0; i < 6; ++i) sum += static_cast<std::uint32_t>(m[i] - '0');
    const std::uint16_t p = PatternOfModules(m, 0);
    if (sum != 11 || seen[p]) return false;
    seen[p] = true;
  }
  return !seen[0x202];
}
static_assert(EveryCharacterIsElevenModulesAndUnique());

constexpr std::array<std::uint8_t, kPatterns> kCharTable = MakeCharTable();

// Start patterns, measured on the distances t2 to t5.
constexpr std::uint16_t kStartA = PatternOfModules(kModules[103], 1);
constexpr std::uint16_t kStartB = PatternOfModules(kModules[104], 1);
constexpr std::uint16_t kStartC = PatternOfModules(kModules[105], 1);
constexpr std::uint16_t kBackwardStop = 0x14;  // termination bar 2, then the stop's 1 1 1 3 3
static_assert(kStartA == 0xD9 && kStartB == 0x4B && kStartC == 0x5B);

// Code128EdgeCodes: for distance d in modules at pattern position i, (d - 2) << (9, 6, 3, 0);
// 0 and 1 are no distance.
constexpr std::array<std::array<std::uint16_t, 8>, 4> kEdgeCodes = [] {
  std::array<std::array<std::uint16_t, 8>, 4> t{};
  for (int i = 0; i < 4; ++i) {
    t[i][0] = t[i][1] = 0xFFFF;
    for (int d = 2; d < 8; ++d) t[i][d] = static_cast<std::uint16_t>((d - 2) << (9 - 3 * i));
  }
  return t;
}();

struct Factors {
  std::uint32_t bar;
  std::uint32_t space;
};
// Learning parameter 6 picks the row (rows 0 and 1 are used); tenths.
constexpr std::array<Factors, 8> kWidthFactorTable{
    {{15, 15}, {15, 16}, {16, 15}, {15, 14}, {14, 15}, {15, 17}, {17, 15}, {15, 13}}};

std::uint64_t Sum(const Element* e, int from, int to) {
  std::uint64_t s = 0;
  for (int i = from; i <= to; ++i) s += e[i];
  return s;
}

// The start value of a start pattern, or 0.
std::uint8_t StartValue(std::uint16_t pattern) {
  if (pattern == kStartA) return 103;
  if (pattern == kStartB) return 104;
  if (pattern == kStartC) return 105;
  return pattern == kBackwardStop ? kStop : 0;
}

// How a reader measures a character: the start (first) on t2 to t5, others on t1 to t4.
using Measure = std::uint16_t (*)(bool first, const Element* e, const void* context);

// The decision points lie at 2.5 to 6.5 modules of W / n (n = 9 modules measured for the start,
// 11 for a character); for characters the middle one a count higher. They are compared as
// 2n x t >= (2j + 5) x W, not against a module rounded down first: at a dozen counts a module
// that rounding moves a point by half a module, and ink spread, which shortens the start's five
// measured elements (three spaces, two bars), then reads a five-module distance as six.
std::uint16_t EdgesPattern(bool first, const Element* e, const void*) {
  const std::uint64_t w = first ? Sum(e, 1, 5) : Sum(e, 0, 5);
  const std::uint64_t n = first ? 9 : 11;
  std::uint16_t p = 0;
  for (int i = 0; i < 4; ++i) {
    const int k = first ? i + 1 : i;
    const std::uint64_t t = std::uint64_t{e[k]} + e[k + 1];
    std::uint16_t code = 0;
    while (code < 5 && 2 * n * (t - (!first && code == 2 && t > 0 ? 1 : 0)) >= (2 * code + 5) * w) ++code;
    p = static_cast<std::uint16_t>(p * 8 + code);
  }
  return p;
}

// Whether six module counts make a character: eleven modules, k of them in the spaces. The
// pattern is formed from the first five counts alone, so without this an element rounded a
// module too wide or too narrow, as ink spread near a split point does, reads as another
// character; with two such characters the check holds one time in 103 (learning read a Code
// 128 symbol with its check holding as other characters).
bool ElevenModules(const std::uint32_t* counts, std::uint64_t k) {
  return counts[0] + counts[1] + counts[2] + counts[3] + counts[4] + counts[5] == 11 &&
         counts[1] + counts[3] + counts[5] == k;
}

// Code128ModuleCounts: the module count of each element from the character's module and its
// split between bars and spaces (spaces hold 3, 5 or 7 of the eleven modules); false when the
// elements are not a Code 128 character.
bool ModuleCounts(bool first, const Element* e, std::uint32_t* counts) {
  const std::uint64_t bars = std::uint64_t{e[0]} + e[2] + e[4];
  const std::uint64_t spaces = std::uint64_t{e[1]} + e[3] + e[5];
  const std::uint64_t m = first ? (bars + spaces - e[0]) / 9 : (bars + spaces) / 11;
  std::uint64_t k = 0;
  if (spaces < 2 * m) return false;
  if (spaces < 4 * m) k = 3;
  else if (spaces < 6 * m) k = 5;
  else if (spaces < 8 * m) k = 7;
  else return false;
  const std::uint64_t mb = bars / (11 - k);
  const std::uint64_t ms = spaces / k;
  for (int i = 0; i < 6; ++i) {
    const std::uint64_t u = i % 2 == 0 ? mb : ms;
    const std::uint64_t h = u / 2;
    if (e[i] < h) return false;
    counts[i] = e[i] < h + u ? 1 : e[i] < h + 2 * u ? 2 : e[i] < h + 3 * u ? 3 : 4;
  }
  if (first) counts[0] = 2;
  return ElevenModules(counts, k);
}

std::uint16_t ModulesPattern(bool first, const Element* e, const void*) {
  std::uint32_t counts[6]{};
  if (!ModuleCounts(first, e, counts)) return kPatterns;
  std::uint32_t p = 0;
  for (int i = 0; i < 4; ++i) {
    const int k = first ? i + 1 : i;
    const std::uint32_t sum = counts[k] + counts[k + 1];
    p += sum < 8 ? kEdgeCodes[i][sum] : 0xFFFFu;
  }
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(p, kPatterns));
}

// Code128EdgePattern: the pattern of five consecutive module counts.
std::uint16_t EdgePattern(const std::uint32_t* counts) {
  std::uint16_t p = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t t = counts[i] + counts[i + 1];
    p = static_cast<std::uint16_t>(p * 8 + (t >= 2 && t <= 6 ? t - 2 : 5));
  }
  return p;
}

std::uint16_t SecondModulesPattern(bool first, const Element* e, const void* context) {
  const Factors f = *static_cast<const Factors*>(context);
  const std::uint64_t bars = std::uint64_t{e[0]} + e[2] + e[4];
  const std::uint64_t spaces = std::uint64_t{e[1]} + e[3] + e[5];
  const std::uint64_t m = first ? (bars + spaces - e[0]) / 9 : (bars + spaces) / 11;
  std::uint64_t k = 0;
  if (spaces < 2 * m) return 0;
  if (spaces < 4 * m) k = 3;
  else if (spaces < 6 * m) k = 5;
  else if (spaces < 8 * m) k = 7;
  else return 0;
  const std::uint64_t units[2] = {bars / (11 - k), spaces / k};
  const std::uint64_t thresholds[2] = {f.bar * units[0] / 10, f.space * units[1] / 10};
  std::uint32_t counts[6]{};
  for (int i = 0; i < 6; ++i) {
    const std::uint64_t u = units[i % 2];
    const std::uint64_t t = thresholds[i % 2];
    if (e[i] < u / 2) return 0;
    counts[i] = e[i] < t ? 1 : e[i] < t + u ? 2 : e[i] < t + 2 * u ? 3 : 4;
  }
  if (first) counts[0] = 2;  // the start's first bar lies next to the quiet zone
  if (!ElevenModules(counts, k)) return 0;
  return EdgePattern(first ? counts + 1 : counts);
}

std::uint16_t SecondEdgesPattern(bool first, const Element* e, const void* context) {
  const Factors f = *static_cast<const Factors*>(context);
  const std::uint64_t m = first ? Sum(e, 1, 5) / 9 : Sum(e, 0, 5) / 11;
  const std::uint64_t t0 = m + f.bar * m / 10;
  std::uint16_t p = 0;
  for (int i = 0; i < 4; ++i) {
    const int k = first ? i + 1 : i;
    const std::uint64_t t = std::uint64_t{e[k]} + e[k + 1];
    std::uint16_t code = 0;
    while (code < 5 && t >= t0 + code * m) ++code;
    p = static_cast<std::uint16_t>(p * 8 + code);
  }
  return p;
}

// Whether the termination bar after a stop read forward is two modules as the stop's first bar
// is: within one module (an eleventh of the stop character) of it, as both bars of one
// colour grow alike with ink spread. The stop is told from its first four edge distances alone,
// so the bar after it was not measured: an EAN-8 read from its first space, its spaces taken
// for bars, ended on a "stop" whose termination bar was five modules wide, and its check held.
bool TerminationBarFits(const Element* stop) {
  const std::uint64_t bar = stop[6];
  const std::uint64_t first = stop[0];
  return 11 * (bar > first ? bar - first : first - bar) < Sum(stop, 0, 5);
}

struct Reader {
  Measure measure;
  const void* context;
  bool graded;  // the second set: grades, no log entries, no width limit
};

// One read from s with a measure: the result.
std::uint32_t ReadSymbol(Decoder& d, const Element* s, const Element* end, const ReadBuffer& out, const Reader& reader) {
  const auto fail = [&](std::uint32_t step) {
    if (!reader.graded) d.log.Append(kLogStep, 0, 0, step);
    return 0u;
  };
  if (!Has(s, end, 5)) return fail(5);
  if (!reader.graded && Sum(s, 1, 5) > kMaxCharWidth) return fail(1);
  std::array<std::uint8_t, kValueBuffer> values{};
  std::size_t n = 0;
  const std::uint8_t start = StartValue(reader.measure(true, s, reader.context));
  if (start == 0) return fail(4);
  const bool backward = start == kStop;
  if (backward) {
    // The termination bar, two modules, is wider than the stop's last space and lies before it.
    if (!Has(s, end, 6) || !(s[6] > s[1])) return fail(3);
    // Its three one-module elements are wider than the stop's two-module first bar. Compared
    // whole: eighths of each, rounded down, are equal at a dozen counts a module once ink
    // spread has narrowed the two spaces among the three, and the symbol would not read.
    if (!(Sum(s, 1, 3) > s[6])) return fail(2);
  }
  values[n++] = start;
  WorstGrade grades;
  if (reader.graded) grades.Add(GradeCode128Char(backward ? s + 1 : s));
  const Element* c = s;
  for (std::ptrdiff_t at = backward ? 7 : 6;; at += 6) {
    if (!Has(s, end, at + 5)) return fail(5);
    c = s + at;
    if (!reader.graded && Sum(c, 0, 5) > kMaxCharWidth) return fail(6);
    // Backward, distances t5 to t2 of the elements as scanned are the character's t1 to t4.
    std::array<Element, 6> e{};
    std::copy_n(c, 6, e.begin());
    if (backward) std::reverse(e.begin(), e.end());
    const std::uint16_t pattern = reader.measure(false, e.data(), reader.context);
    if (pattern >= kPatterns) return fail(7);
    const std::uint8_t value = kCharTable[pattern];
    if (value == kNoValue) return fail(8);
    values[n++] = value;
    if (n == kValueBuffer) return fail(104);
    if (reader.graded) grades.Add(GradeCode128Char(e.data()));
    if (!backward && value == kStop) {
      if (Has(c, end, 6) && !TerminationBarFits(c)) return fail(3);
      break;
    }
    if (!backward && value >= 103) return fail(101);
    if (backward && value >= 103 && value <= 105) break;
    if (backward && value == kStop) return fail(102);
  }
  if (n < 4) return fail(103);
  if (backward) std::reverse(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
  if (d.options->Code(Symbology::Code128).chkd == 1) {
    std::uint32_t sum = values[0];
    for (std::size_t i = 1; i + 2 < n; ++i) sum += values[i] * static_cast<std::uint32_t>(i);
    if (sum % 103 != values[n - 2]) {
      if (!reader.graded) d.log.Append(kLogStep, 0, 0, 11);
      return result::kCheckFailed;
    }
  }
  const std::uint32_t r = Code128Text(d, values.data(), n, out);
  if (!IsRead(r)) return r;
  // Forward the termination bar, backward the element after the start.
  d.symbolEnd = At(c, end, 6);
  d.scanEnd = end;
  return reader.graded && !grades.Meets(d.requiredRank) ? 0 : r;
}

}  // namespace

std::uint32_t DecodeCode128(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  const auto read = [&](bool modules) {
    const std::uint32_t entry = modules ? kLogModules : kLogEdges;
    d.log.Append(entry);
    return ReadSymbol(d, start, end, out, {modules ? ModulesPattern : EdgesPattern, nullptr, false});
  };
  switch (d.options->level) {
    case 0: return read(false);
    case 1: {
      const std::uint32_t r = read(false);
      return Low16(r) != 0 ? r : read(true);
    }
    case 2: return read(true);
    default: return 0;
  }
}

std::uint32_t DecodeCode128Second(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  const std::uint32_t method = d.learning.params[param::kClassifyOrder];
  const Factors f = kWidthFactorTable[std::min<std::size_t>(method, 7)];
  return ReadSymbol(d, start, end, out, {method == 0 ? SecondModulesPattern : SecondEdgesPattern, &f, true});
}

char GradeCode128Char(const Element* e) {
  const std::uint64_t w = Sum(e, 0, 5);
  if (w == 0) return 'Z';
  const std::uint64_t m = w / 11;
  std::uint64_t nearest = w;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t t = std::uint64_t{e[i]} + e[i + 1];
    // The decision points 1.5 to 7.5 modules.
    for (std::uint64_t point = m + m / 2, j = 0; j < 7; ++j, point += m)
      nearest = std::min(nearest, t > point ? t - point : point - t);
  }
  const std::uint64_t g = 2200 * nearest / w;
  return g >= 20 ? 'A' : g >= 10 ? 'B' : 'C';
}

}  // namespace kiv::lzr::linear
