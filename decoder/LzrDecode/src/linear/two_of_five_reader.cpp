// Industrial 2 of 5 carries a digit in five bars with narrow spaces between them (ten elements
// a character); its start is wide, wide, narrow bars, its stop wide, narrow, wide. Interleaved
// 2 of 5 carries a pair of digits in ten elements, the first in the bars and the second in the
// spaces; its start is four narrow elements, its stop a wide bar, a narrow space and a narrow
// bar. The main set compares widths by relation or against a group's own thresholds; the
// second set classifies with learning's ratios and grades every character.
#include "two_of_five_reader.h"

#include <algorithm>
#include <array>

#include "decoder.h"
#include "learning.h"
#include "linear_common.h"
#include "two_of_five.h"

namespace kiv::lzr::linear {
namespace {

constexpr std::uint32_t kLogEntry = 13;
constexpr std::uint32_t kLogStep = 14;
constexpr std::uint16_t kIndustrialRead = 10;
constexpr std::uint16_t kInterleavedRead = 11;
constexpr std::uint32_t kDefaultQuietFactor = 4;
constexpr std::uint64_t kSecondSetInterleavedQuietFactor = 4;
constexpr std::size_t kMostDigits = 128;  // more than a scan of 1024 elements can hold
constexpr std::size_t kSecondSetDigits = 120;

constexpr std::uint32_t kIndustrialMask = 0x40;
constexpr std::uint32_t kInterleavedMask = 0x80;

// Learning parameter 4 picks the ratios; tenths of a seventh of a group's sum.
constexpr std::array<std::uint32_t, 8> kIndustrialRatioTable{15, 16, 14, 17, 13, 18, 12, 19};
constexpr std::array<std::uint32_t, 8> kInterleavedBarRatios{15, 15, 16, 15, 14, 15, 17, 15};
constexpr std::array<std::uint32_t, 8> kInterleavedSpaceRatios{15, 16, 15, 14, 15, 17, 15, 13};

struct Digits {
  std::array<std::uint8_t, kMostDigits> v{};  // 0-9
  std::size_t n = 0;
  bool reverse = false;
  void Put(std::uint8_t digit) {
    if (n < v.size()) v[n++] = digit;
  }
};

bool Same(Element a, Element b) { return WidthRelation(a, b) == Relation::kSame; }

// What a reading came to: a result, or (industrial only) handing the scan to interleaved.
struct Reading {
  std::uint32_t result = 0;
  bool handOver = false;
  std::uint32_t step = 0;
};
Reading Result(std::uint32_t r, std::uint32_t step) { return {r, false, step}; }
Reading HandOver(std::uint32_t step) { return {0, true, step}; }

// The end of every reading: direction, check digit and its removal, output and positions.
Reading Tail(Decoder& d, const LzrCodeOption& o, Digits& digits, const Element* symbolEnd, const Element* end,
             const ReadBuffer& out, std::uint16_t code) {
  if (digits.reverse) std::reverse(digits.v.begin(), digits.v.begin() + static_cast<std::ptrdiff_t>(digits.n));
  if (o.chkd == 1 && !Mod10Weight3Passes(digits.v.data(), digits.n)) return Result(result::kCheckFailed, 108);
  if (o.chkch == 0 && --digits.n == 0) return Result(result::kDoesNotFit, 109);
  std::array<std::uint8_t, kMostDigits> text{};
  for (std::size_t i = 0; i < digits.n; ++i) text[i] = static_cast<std::uint8_t>('0' + digits.v[i]);
  if (!WriteText(out, text.data(), digits.n)) return Result(result::kDoesNotFit, 109);
  d.symbolEnd = symbolEnd;
  d.scanEnd = end;
  return Result(code, code == kIndustrialRead ? 111 : 110);
}

Reading IndustrialReading(Decoder& d, const Element* s, const Element* end, const ReadBuffer& out) {
  const LzrCodeOption& o = d.options->Code(Symbology::Industrial2of5);
  const std::uint64_t k = d.Tolerance(7, kDefaultQuietFactor);
  if (!Has(s, end, 10)) return Result(0, 1);
  // The start's wide, wide, narrow bars (the first may be wider still), or the stop's wide,
  // narrow, wide backwards; narrow spaces between.
  const Relation ra = WidthRelation(s[0], s[2]);
  const Relation rb = WidthRelation(s[2], s[4]);
  Digits digits;
  if (!Same(s[1], s[3])) return HandOver(2);
  if (ra == Relation::kNarrower && rb == Relation::kWider) digits.reverse = true;
  else if (ra == Relation::kWider || rb != Relation::kNarrower) return HandOver(2);
  const Element* p = s + 6;
  for (;;) {
    const Relation ea = WidthRelation(p[0], p[2]);
    const Relation eb = WidthRelation(p[2], p[4]);
    const bool endPattern = Same(p[1], p[3]) && (digits.reverse ? ea == Relation::kWider && eb == Relation::kSame
                                                                 : ea == Relation::kNarrower && eb == Relation::kWider);
    if (endPattern && Has(p, end, 5) && p[5] > k * p[4]) break;
    if (!Has(p, end, 9)) return Result(0, 3);
    if (!Same(p[1], p[3]) || !Same(p[3], p[5]) || !Same(p[5], p[7])) return HandOver(4);
    if (digits.n + 1 > o.max) return Result(result::kDoesNotFit, 5);
    const std::uint8_t digit = TwoOfFiveByRelations(p, digits.reverse);
    if (digit == kNoDigit) return HandOver(6);
    digits.Put(digit);
    p += 10;
    if (!Has(p, end, 4)) return Result(0, 7);
  }
  if (digits.n < 2) return Result(0, 8);
  if (digits.n < o.min) return Result(result::kDoesNotFit, 8);
  return Tail(d, o, digits, p + 4, end, out, kIndustrialRead);
}

// The main set's interleaved group test: five widths, every second element from w, against
// thresholds from their sum.
struct Group {
  bool ok = false;
  std::uint8_t flags = 0;
  std::uint64_t lower = 0;
  std::uint64_t half = 0;  // H: wide at or above it
};

Group TestGroup(const Element* w) {
  std::uint64_t sum = 0;
  for (int i = 0; i < 5; ++i) sum += w[2 * i];
  Group g;
  const std::uint64_t t = sum / 4 + 2;
  const std::uint64_t upper = t + t / 2;
  g.lower = t / 4;
  g.half = (t + upper / 2) / 2;
  for (int i = 0; i < 5; ++i) {
    if (w[2 * i] < g.lower || w[2 * i] >= upper) return g;
    g.flags = static_cast<std::uint8_t>(g.flags << 1 | (w[2 * i] >= g.half ? 1 : 0));
  }
  g.ok = true;
  return g;
}

// The digit of a tested group, or kNoDigit.
std::uint8_t GroupDigit(const Element* w, bool reverse) {
  const Group g = TestGroup(w);
  return g.ok ? TwoOfFiveByFlags(g.flags, reverse) : kNoDigit;
}

// An interleaved symbol's quiet zones are wider than a quarter of the pair beside them (the ten
// elements from pair), which no element inside a symbol reaches: a wide element is at most three
// narrow ones of a pair's fourteen to eighteen. The reading rules' own bounds (four times the
// stop's narrow bar; the margin test's ratio, which learning lowers to two) are not enough: a
// bar narrowed by ink spread or a spot lets the wide space after it pass, and the symbol ends,
// or a reading begins, in its middle; the part read passes the check digit one time in ten.
bool QuietBesidePair(const Element* pair, Element quiet) {
  std::uint64_t width = 0;
  for (int i = 0; i < 10; ++i) width += pair[i];
  return 4 * std::uint64_t{quiet} > width;
}

// The leading quiet zone before a reading's first element; the scan's start counts as one.
bool LeadingQuietFits(const Decoder& d, const Element* s, bool reverse) {
  return s == d.scanStart || QuietBesidePair(s + (reverse ? 3 : 4), s[-1]);
}

// The trailing quiet zone after the pairs read up to p. Before the first pair (the second set's
// first end test) no symbol can end: an end there would read nothing, and taking a wide space of
// the first pair for it would lose the symbol.
bool TrailingQuietFits(const Digits& digits, const Element* p, Element quiet) {
  return digits.n > 0 && QuietBesidePair(p - 10, quiet);
}

// Whether an interleaved reading from s, its end pattern at p, keeps its narrow and wide
// elements apart (TwoWidths): the groups of every pair as their tests classed them, the start's
// and the stop's elements as the patterns have them (the first element read left out). Each
// group is classed against its own sum, and a stacked DataBar row read as pairs whose classes
// crossed, with a check digit that holds one time in ten.
bool PairsApart(const Element* s, const Element* p, const Digits& digits) {
  TwoWidths widths;
  const auto addGroup = [&](const Element* w, bool bar) {
    const Group g = TestGroup(w);
    for (int i = 0; i < 5; ++i) widths.Add(bar, w[2 * i], ((g.flags >> (4 - i)) & 1) != 0);
  };
  const bool reverse = digits.reverse;
  addGroup(s + 4, true);
  addGroup(reverse ? s + 3 : s + 5, false);
  for (const Element* pair = s + (reverse ? 13 : 14); pair < p; pair += 10) {
    addGroup(pair, !reverse);
    addGroup(pair + 1, reverse);
  }
  if (reverse) {
    widths.Add(false, s[1], false);
    widths.Add(true, s[2], true);
    for (int i = 0; i < 4; ++i) widths.Add(i % 2 == 0, p[i], false);
  } else {
    for (int i = 1; i < 4; ++i) widths.Add(i % 2 == 0, s[i], false);
    widths.Add(true, p[0], true);
    widths.Add(false, p[1], false);
    widths.Add(true, p[2], false);
  }
  return widths.Apart();
}

Reading InterleavedReading(Decoder& d, const Element* s, const Element* end, const ReadBuffer& out) {
  const LzrCodeOption& o = d.options->Code(Symbology::Interleaved2of5);
  const std::uint64_t k = d.Tolerance(7, kDefaultQuietFactor);
  if (!Has(s, end, 13)) return Result(0, 9);
  // The first pair's bars; a wide bar before them is the stop read backwards.
  const Group bars = TestGroup(s + 4);
  if (!bars.ok) return Result(0, 10);
  Digits digits;
  digits.reverse = s[2] >= bars.half;
  const Group spaces = TestGroup(digits.reverse ? s + 3 : s + 5);
  if (!spaces.ok || s[1] < spaces.lower || s[1] >= spaces.half) return Result(0, 11);
  // The first element is a narrow bar in both directions (the start's first, or the stop's last
  // read backwards). The margin test does not tell bars from spaces: a reading can begin on the
  // quiet zone and take the symbol's bars for spaces, with the quiet zone where this bar belongs.
  if (s[0] >= bars.half || !LeadingQuietFits(d, s, digits.reverse)) return Result(0, 11);
  const std::uint8_t barDigit = TwoOfFiveByFlags(bars.flags, digits.reverse);
  const std::uint8_t spaceDigit = TwoOfFiveByFlags(spaces.flags, digits.reverse);
  if (barDigit == kNoDigit || spaceDigit == kNoDigit) return Result(0, 12);
  digits.Put(digits.reverse ? spaceDigit : barDigit);
  digits.Put(digits.reverse ? barDigit : spaceDigit);
  const Element* p = s + (digits.reverse ? 13 : 14);
  const std::uint32_t stepBase = digits.reverse ? 63 : 37;
  for (;;) {
    if (!Has(p, end, digits.reverse ? 3 : 2)) return Result(0, stepBase);
    // The stop's wide bar and narrow bar, or the start's four narrow elements backwards.
    const bool endPattern = digits.reverse ? Same(p[0], p[2]) && Same(p[1], p[3])
                                           : WidthRelation(p[0], p[2]) == Relation::kNarrower;
    const std::ptrdiff_t last = digits.reverse ? 3 : 2;  // the end's last bar
    if (endPattern && Has(p, end, last + 1) && p[last + 1] > k * p[last] && TrailingQuietFits(digits, p, p[last + 1]))
      break;
    if (!Has(p, end, 9)) return Result(0, stepBase + 1);
    // Forward the bars carry the pair's first digit; backwards the spaces come first and carry
    // its second.
    const std::uint8_t first = GroupDigit(p, digits.reverse);
    if (first == kNoDigit) return Result(0, stepBase + 2);
    if (digits.n + 2 > o.max) return Result(result::kDoesNotFit, stepBase + 3);
    digits.Put(first);
    const std::uint8_t second = GroupDigit(p + 1, digits.reverse);
    if (second == kNoDigit) return Result(0, stepBase + 4);
    digits.Put(second);
    p += 10;
  }
  if (digits.n < (d.CodeMask() == kInterleavedMask ? 2u : 4u)) return Result(0, 105);
  if (!PairsApart(s, p, digits)) return Result(0, 106);
  if (digits.n < o.min) return Result(result::kDoesNotFit, 105);
  return Tail(d, o, digits, At(p, end, 3), end, out, kInterleavedRead);
}

// f(x): five eighths of x, the tolerance of the second set's width comparisons.
std::uint64_t F(std::uint64_t x) { return x / 8 + x / 2; }
bool Within(std::uint64_t y, std::uint64_t x) { return F(x) <= y && y <= x + F(x); }
bool Similar(std::uint64_t y, std::uint64_t x) { return F(x) < y && y < x + F(x); }

// Five widths, every stride-th from w, in reading order, against a threshold from their sum:
// the flags (first in bit 4, wide when not below the threshold) and the threshold.
std::uint8_t ClassifyFive(const Element* w, std::size_t stride, std::uint64_t ratio, std::uint32_t* t) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < 5; ++i) sum += w[i * stride];
  *t = static_cast<std::uint32_t>(sum / 7 * ratio / 10);
  std::uint8_t flags = 0;
  for (std::size_t i = 0; i < 5; ++i) flags = static_cast<std::uint8_t>(flags << 1 | (w[i * stride] >= *t ? 1 : 0));
  return flags;
}

// ClassifyIndustrialGuard: three bars (wide when not below a fifth of their sum times the
// ratio) as flags, the first in bit 2.
std::uint8_t GuardFlags(const Element* e, std::uint64_t ratio) {
  const std::uint64_t sum = std::uint64_t{e[0]} + e[2] + e[4];
  const std::uint64_t t = sum / 5 * ratio / 10;
  return static_cast<std::uint8_t>((e[0] >= t ? 4 : 0) | (e[2] >= t ? 2 : 0) | (e[4] >= t ? 1 : 0));
}
constexpr std::uint8_t kWideWideNarrow = 0b110;
constexpr std::uint8_t kWideNarrowWide = 0b101;
constexpr std::uint8_t kNarrowWideWide = 0b011;

// Every space inside an industrial character is narrow: below twice the bars' wide threshold t,
// whether or not learning tests the spaces against each other. Industrial symbols carry their
// data in the bars alone, so without this a quiet zone (split by a spot) can stand between the
// bars of a character read from the junk before a symbol, and the zero it makes in front of the
// digits passes the check.
bool SpacesNarrow(const std::array<Element, 9>& e, std::uint32_t t) {
  for (std::size_t i = 1; i < e.size(); i += 2) {
    if (e[i] >= 2 * std::uint64_t{t}) return false;
  }
  return true;
}

std::uint32_t IndustrialSecond(Decoder& d, const Element* s, const Element* end, const ReadBuffer& out) {
  const LzrCodeOption& o = d.options->Code(Symbology::Industrial2of5);
  const LearnParamSet& params = d.learning.params;
  const std::uint64_t ratio = kIndustrialRatioTable[std::min<std::size_t>(params[param::kThresholdRow], 7)];
  const bool spaceTest = params[param::kGapTests] == 1;
  const std::uint64_t k = d.Tolerance(7, kDefaultQuietFactor);
  if (!Has(s, end, 10) || !Within(s[3], s[1])) return 0;
  Digits digits;
  const std::uint8_t guard = GuardFlags(s, ratio);
  if (guard == kWideNarrowWide) digits.reverse = true;
  else if (guard != kWideWideNarrow) return 0;
  WorstGrade grades;
  const Element* p = s + 6;
  for (;;) {
    if (!Has(p, end, 5)) return 0;
    if (p[5] > k * p[4] && GuardFlags(p, ratio) == (digits.reverse ? kNarrowWideWide : kWideNarrowWide)) break;
    if (!Has(p, end, 9)) return 0;
    if (spaceTest && (!Within(p[3], p[1]) || !Within(p[5], p[3]) || !Within(p[7], p[5]))) return 0;
    std::array<Element, 9> e{};
    std::copy_n(p, 9, e.begin());
    if (digits.reverse) std::reverse(e.begin(), e.end());
    std::uint32_t t = 0;
    const std::uint8_t digit = TwoOfFiveByFlags(ClassifyFive(e.data(), 2, ratio, &t), false);
    if (digit == kNoDigit || !SpacesNarrow(e, t)) return 0;
    grades.Add(GradeTwoOfFive(e.data(), 2, t));
    if (digits.n + 1 == kSecondSetDigits) return 0;
    digits.Put(digit);
    p += 10;
  }
  if (digits.n < 2) return 0;
  if (digits.n < o.min || digits.n > o.max) return result::kDoesNotFit;
  const Reading r = Tail(d, o, digits, p + 4, end, out, kIndustrialRead);
  return r.result == kIndustrialRead && !grades.Meets(d.requiredRank) ? 0 : r.result;
}

std::uint32_t InterleavedSecond(Decoder& d, const Element* s, const Element* end, const ReadBuffer& out) {
  const LzrCodeOption& o = d.options->Code(Symbology::Interleaved2of5);
  const LearnParamSet& params = d.learning.params;
  const std::size_t row = std::min<std::size_t>(params[param::kThresholdRow], 7);
  const std::uint64_t barRatio = kInterleavedBarRatios[row];
  const std::uint64_t spaceRatio = kInterleavedSpaceRatios[row];
  const bool boundTest = params[param::kRatioTests] == 1;
  if (!Has(s, end, 13)) return 0;
  std::uint32_t tb = 0;
  ClassifyFive(s + 4, 2, barRatio, &tb);
  Digits digits;
  digits.reverse = s[2] >= tb;
  std::uint32_t ts = 0;
  const Element* firstSpaces = s + (digits.reverse ? 3 : 5);
  ClassifyFive(firstSpaces, 2, spaceRatio, &ts);
  std::uint64_t spaceSum = 0;
  for (int i = 0; i < 5; ++i) spaceSum += firstSpaces[2 * i];
  if (s[1] < spaceSum / 16 || s[1] >= ts) return 0;
  if (s[0] >= tb || !LeadingQuietFits(d, s, digits.reverse)) return 0;  // as in the main set
  WorstGrade grades;
  const Element* p = s + (digits.reverse ? 3 : 4);
  for (;;) {
    if (digits.reverse) {
      if (!Has(p, end, 3)) return 0;
      if (Similar(p[2], p[0]) && Similar(p[3], p[1]) &&
          Has(p, end, 4) && p[4] > kSecondSetInterleavedQuietFactor * p[3] && TrailingQuietFits(digits, p, p[4]))
        break;
    } else {
      if (!Has(p, end, 2)) return 0;
      if (p[2] < F(p[0]) &&
          Has(p, end, 3) && p[3] > kSecondSetInterleavedQuietFactor * p[2] && TrailingQuietFits(digits, p, p[3]))
        break;
    }
    if (!Has(p, end, 9)) return 0;
    std::array<std::uint8_t, 2> pair{};
    for (int g = 0; g < 2; ++g) {
      std::array<Element, 5> w{};
      std::uint64_t sum = 0;
      for (int i = 0; i < 5; ++i) sum += w[i] = p[g + 2 * i];
      if (digits.reverse) std::reverse(w.begin(), w.end());
      if (boundTest) {
        for (Element x : w) {
          if (x < sum / 16 || x > 3 * (sum / 8)) return 0;
        }
      }
      // Forward the first group is bars, backwards spaces.
      const bool barsGroup = (g == 0) != digits.reverse;
      std::uint32_t t = 0;
      const std::uint8_t digit = TwoOfFiveByFlags(ClassifyFive(w.data(), 1, barsGroup ? barRatio : spaceRatio, &t), false);
      if (digit == kNoDigit) return 0;
      grades.Add(GradeTwoOfFive(w.data(), 1, t));
      pair[g] = digit;
    }
    // In scan order; a reverse reading is turned round at the end.
    digits.Put(pair[0]);
    digits.Put(pair[1]);
    if (digits.n >= kSecondSetDigits) return 0;
    p += 10;
  }
  if (digits.n < (d.CodeMask() == kInterleavedMask ? 2u : 4u)) return 0;
  if (digits.n < o.min || digits.n > o.max) return result::kDoesNotFit;
  const Reading r = Tail(d, o, digits, At(p, end, 3), end, out, kInterleavedRead);
  return r.result == kInterleavedRead && !grades.Meets(d.requiredRank) ? 0 : r.result;
}

}  // namespace

std::uint32_t DecodeTwoOfFive(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  d.log.Append(kLogEntry);
  const std::uint32_t mask = d.CodeMask();
  Reading r;
  if ((mask & kIndustrialMask) != 0) {
    r = IndustrialReading(d, start, end, out);
    if (r.handOver && (mask & kInterleavedMask) == 0) r = Result(0, r.step);
  }
  if (((mask & kIndustrialMask) == 0 || r.handOver) && (mask & kInterleavedMask) != 0)
    r = InterleavedReading(d, start, end, out);
  const bool read = IsRead(r.result);
  d.log.Append(kLogStep, read && r.result == kInterleavedRead ? 1 : 0,
               read ? static_cast<std::uint32_t>(d.symbolEnd - d.scanStart) : 0, r.step);
  return r.result;
}

std::uint32_t DecodeTwoOfFiveSecond(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  const std::uint32_t mask = d.CodeMask();
  if ((mask & kIndustrialMask) != 0) {
    if (const std::uint32_t r = IndustrialSecond(d, start, end, out); Low16(r) != 0) return r;
  }
  return (mask & kInterleavedMask) != 0 ? InterleavedSecond(d, start, end, out) : 0;
}

}  // namespace kiv::lzr::linear
