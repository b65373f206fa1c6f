// Code 39. A character is nine elements (five bars, four spaces, three of them wide) and an
// inter-character gap. The main-set readers classify a character by one threshold (an eighth
// of its width) or by split bar and space thresholds that must stay consistent from character
// to character; the second set classifies with learning's factors and grades every character.
#include "code39_reader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "decoder.h"
#include "learning.h"
#include "linear_common.h"

namespace kiv::lzr::linear {
namespace {

constexpr std::uint32_t kLogSum = 5;     // the single-threshold reader; steps under 6
constexpr std::uint32_t kLogSplit = 37;  // the split-threshold reader; steps under 38
constexpr std::uint8_t kStar = 43;
constexpr std::uint8_t kBackwardStar = 44;  // the second set's value for a start read backwards
constexpr std::uint8_t kNoValue = 0xFF;
constexpr std::size_t kValueBuffer = 120;
constexpr std::uint64_t kMaxCharWidth = 65535;
constexpr std::uint32_t kDefaultQuietFactor = 6;

// The 44 characters in value order, each as its nine elements from the first bar (element 0 in
// bit 8), a set bit wide.
constexpr std::array<std::uint16_t, 44> kElementBits{
    0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064,  // 0-9
    0x109, 0x049, 0x148, 0x019, 0x118, 0x058, 0x00D, 0x10C, 0x04C, 0x01C,  // A-J
    0x103, 0x043, 0x142, 0x013, 0x112, 0x052, 0x007, 0x106, 0x046, 0x016,  // K-T
    0x181, 0x0C1, 0x1C0, 0x091, 0x190, 0x0D0,                              // U-Z
    0x085, 0x184, 0x0C4, 0x0A8, 0x0A2, 0x08A, 0x02A, 0x094,                // - . space $ / + % *
};
constexpr char kCharSet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
static_assert(sizeof kCharSet == kElementBits.size() + 1);

// A pattern gives bars 0x100, 0x80, 0x40, 0x20, 0x10 and spaces 0x08 to 0x01, in scan order.
constexpr std::array<std::uint16_t, 9> kPatternBit{0x100, 0x08, 0x80, 0x04, 0x40, 0x02, 0x20, 0x01, 0x10};

constexpr std::uint16_t PatternOf(std::uint16_t elementBits, bool backward) {
  std::uint16_t p = 0;
  for (int i = 0; i < 9; ++i) {
    const int element = backward ? 8 - i : i;
    if ((elementBits & (0x100 >> element)) != 0) p = static_cast<std::uint16_t>(p | kPatternBit[i]);
  }
  return p;
}

using CharTable = std::array<std::uint8_t, 400>;

constexpr CharTable MakeCharTable(bool backward) {
  CharTable t{};
  for (auto& v : t) v = kNoValue;
  for (std::size_t value = 0; value < kElementBits.size(); ++value)
    t[PatternOf(kElementBits[value], backward)] = static_cast<std::uint8_t>(value);
  return t;
}

constexpr bool EveryCharacterHasThreeWideOfNine() {
  for (std::uint16_t bits : kElementBits) {
    int wide = 0;
    for (int i = 0; i < 9; ++i) wide += (bits >> i) & 1;
    if (wide != 3 || PatternOf(bits, false) >= 400 || PatternOf(bits, true) >= 400) return false;
  }
  return true;
}
static_assert(EveryCharacterHasThreeWideOfNine());

constexpr CharTable kCharTable = MakeCharTable(false);
constexpr CharTable kReverseCharTable = MakeCharTable(true);
static_assert(kCharTable[0x68] == kStar && kReverseCharTable[0xC1] == kStar);

// The start "*" read forwards or backwards; bit 0x100 (a wide first bar) is accepted as well.
bool IsForwardStart(std::uint16_t p) { return (p & 0xFF) == 0x68; }
bool IsBackwardStart(std::uint16_t p) { return (p & 0xFF) == 0xC1; }

struct Factors {
  std::uint32_t bar;
  std::uint32_t space;
};
// Learning parameter 4 picks the row; tenths.
constexpr std::array<Factors, 8> kWidthFactorTable{
    {{15, 15}, {16, 15}, {15, 16}, {14, 15}, {15, 14}, {17, 15}, {15, 17}, {13, 15}}};

std::uint64_t Sum(const Element* e, std::initializer_list<int> indexes) {
  std::uint64_t s = 0;
  for (int i : indexes) s += e[i];
  return s;
}
std::uint64_t Bars(const Element* e) { return Sum(e, {0, 2, 4, 6, 8}); }
std::uint64_t Spaces(const Element* e) { return Sum(e, {1, 3, 5, 7}); }
std::uint64_t Width(const Element* e) { return Bars(e) + Spaces(e); }
std::uint64_t Difference(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

// Elements wider than their colour's threshold are wide.
std::uint16_t Classify(const Element* e, std::uint64_t tb, std::uint64_t ts) {
  std::uint16_t p = 0;
  for (int i = 0; i < 9; ++i) {
    if (e[i] > (i % 2 == 0 ? tb : ts)) p = static_cast<std::uint16_t>(p | kPatternBit[i]);
  }
  return p;
}

std::uint8_t Look(const CharTable& table, std::uint16_t pattern) { return pattern < 400 ? table[pattern] : kNoValue; }

// The split thresholds of the last character and their distance, which the next character's
// must follow.
struct SplitThresholds {
  std::uint64_t tb = 0;
  std::uint64_t ts = 0;
  std::uint64_t d = 0;
};

// Whether a character's split thresholds follow the previous ones: their distance changes by at
// most an eleventh of the character's width, and the bar threshold stays on the same side of the
// space threshold.
bool Consistent(const SplitThresholds& previous, std::uint64_t tb, std::uint64_t ts, std::uint64_t width) {
  if (Difference(Difference(tb, ts), previous.d) > width / 11) return false;
  if (previous.ts < previous.tb && ts > tb) return false;
  if (previous.ts > previous.tb && ts < tb) return false;
  return true;
}

struct Values {
  std::array<std::uint8_t, kValueBuffer> v{};
  std::size_t n = 0;
  bool backward = false;
};

// Turns the values (start and stop included) into the output text; 22 for a full-ASCII pair that
// cannot be converted, 21 when the text does not fit.
std::uint32_t WriteOutput(const Values& values, bool fullAscii, bool checkKept, const ReadBuffer& out,
                          std::uint32_t* step) {
  std::array<std::uint8_t, kValueBuffer> text{};
  std::size_t length = 0;
  // Values after a shift that belong to the symbol's end rather than to a pair.
  const std::size_t trailing = checkKept ? 2 : 1;
  for (std::size_t i = 0; i < values.n; ++i) {
    const std::uint8_t v = values.v[i];
    const std::size_t after = values.n - 1 - i;
    if (fullAscii && v >= 39 && v <= 42 && after >= trailing) {
      if (after == trailing) {  // a shift as the last data character
        *step = 13;
        return result::kNotConvertible;
      }
      const std::uint8_t letter = values.v[++i];
      if (letter < 10 || letter > 35) {
        *step = 12;
        return result::kNotConvertible;
      }
      static constexpr Shift kShifts[] = {Shift::kDollar, Shift::kSlash, Shift::kPlus, Shift::kPercent};
      text[length++] = FullAsciiByte(kShifts[v - 39], letter);
    } else {
      text[length++] = static_cast<std::uint8_t>(kCharSet[v]);
    }
  }
  return WriteText(out, text.data(), length) ? 8u : result::kDoesNotFit;
}

// Whether the characters read from s (values in scan order) keep their narrow and wide elements
// apart (TwoWidths); a character's wide elements are those of its pattern.
bool TwoWidthsApart(const Element* s, const Values& values) {
  TwoWidths widths;
  for (std::size_t k = 0; k < values.n; ++k) {
    const std::uint16_t bits = kElementBits[values.v[k]];
    const Element* c = s + 10 * k;
    for (int i = k == 0 ? 1 : 0; i < 9; ++i) {
      const int element = values.backward ? 8 - i : i;
      widths.Add(i % 2 == 0, c[i], (bits & (0x100 >> element)) != 0);
    }
  }
  return widths.Apart();
}

// The end of every reader's read: trailing quiet zone, length, direction, check character and
// its removal, output and positions. stop points at the stop character; testMax is set for the
// second set, which finds the maximum only here.
std::uint32_t FinishRead(Decoder& d, Values& values, const Element* attemptStart, const Element* stop,
                         const Element* end, const ReadBuffer& out, bool testMax, std::uint32_t* step) {
  const LzrCodeOption& o = d.options->Code(Symbology::Code39);
  const Element* q = At(stop, end, 9);
  const Element* unchecked = o.chkd == 1 ? nullptr : attemptStart;  // TrailingQuietZone
  const TrailingQuiet quiet =
      TrailingQuietZone(unchecked, q, end, std::uint64_t{stop[8]} * d.Tolerance(1, kDefaultQuietFactor));
  if (quiet == TrailingQuiet::kNone) {
    *step = 7;
    return 0;
  }
  const Element* symbolEnd = quiet == TrailingQuiet::kBehindSpot ? At(q, end, 2) : q;
  const std::size_t fewest = d.CodeMask() == MaskOf(Symbology::Code39) ? 3 : 4;
  if (values.n < fewest) {
    *step = 8;
    return 0;
  }
  if (!TwoWidthsApart(attemptStart, values)) {
    *step = 14;
    return 0;
  }
  if (unchecked != nullptr && !MarginWiderThanSymbol(d, attemptStart, q)) {
    *step = 15;
    return 0;
  }
  if (values.n < std::size_t{o.min} + 2u) {
    *step = 8;
    return result::kDoesNotFit;
  }
  if (testMax && values.n > std::size_t{o.max} + 2u) {
    *step = 6;
    return result::kDoesNotFit;
  }
  if (values.backward) std::reverse(values.v.begin(), values.v.begin() + static_cast<std::ptrdiff_t>(values.n));
  if (o.chkd == 1) {
    // Start, a data character, the check character and the stop at least: a check character
    // alone carries no data.
    if (values.n < 4) {
      *step = 8;
      return result::kDoesNotFit;
    }
    std::uint32_t sum = 0;
    for (std::size_t i = 1; i + 2 < values.n; ++i) sum += values.v[i];
    if (sum % 43 != values.v[values.n - 2]) {
      *step = 9;
      return result::kCheckFailed;
    }
  }
  if (o.chkch == 0) {
    values.v[values.n - 2] = values.v[values.n - 1];
    if (--values.n == 2) {
      *step = 10;
      return result::kDoesNotFit;
    }
  }
  const std::uint32_t r = WriteOutput(values, o.outFormat >= 2, o.chkd == 1 && o.chkch != 0, out, step);
  if (r != 8) return r;
  d.symbolStart = attemptStart;
  d.symbolEnd = symbolEnd;
  d.scanEnd = end;
  return r;
}

// One attempt of a main-set reader from s: the result, or nothing when the characters are not
// Code 39 (the reader then tries two elements further on).
std::optional<std::uint32_t> MainAttempt(Decoder& d, const Element* s, const Element* end, const ReadBuffer& out,
                                         bool split, std::uint32_t* step, bool* backward) {
  if (!Has(s, end, 8)) {
    *step = 4;
    return 0;
  }
  // The first bar, next to the quiet zone, is not measured.
  const std::uint64_t startWidth = Sum(s, {1, 2, 3, 4, 5, 6, 7}) + 2u * s[8];
  if (startWidth > kMaxCharWidth) {
    *step = 2;
    return 0;
  }
  SplitThresholds thresholds;
  std::uint16_t pattern = 0;
  if (split) {
    const std::uint64_t sb = Sum(s, {2, 4, 6}) + 2u * s[8];
    const std::uint64_t ss = Spaces(s);
    thresholds.tb = sb / 7 + sb / 14;
    thresholds.ts = ss / 5 + ss / 10;
    thresholds.d = Difference(thresholds.tb, thresholds.ts);
    pattern = static_cast<std::uint16_t>((Classify(s, thresholds.tb, thresholds.ts) & 0xFF) |
                                         (s[0] > 2 * (sb / 7) ? 0x100 : 0));
  } else {
    pattern = Classify(s, startWidth / 8, startWidth / 8);
  }
  Values values;
  if (IsForwardStart(pattern)) {
    values.backward = false;
  } else if (IsBackwardStart(pattern)) {
    values.backward = true;
  } else {
    return std::nullopt;
  }
  *backward = values.backward;
  values.v[values.n++] = kStar;
  const CharTable& table = values.backward ? kReverseCharTable : kCharTable;
  const std::size_t most = std::size_t{d.options->Code(Symbology::Code39).max} + 2u;
  std::uint64_t gapReference = startWidth / 8;
  for (std::ptrdiff_t at = 10;; at += 10) {
    if (!Has(s, end, at + 8)) {
      *step = 4;
      return 0;
    }
    const Element* c = s + at;
    if (c[-1] > 4 * gapReference) {
      *step = 3;
      return 0;
    }
    const std::uint64_t width = Width(c);
    if (width > kMaxCharWidth) {
      *step = 5;
      return 0;
    }
    std::uint8_t value = kNoValue;
    if (split) {
      // Two wide bars and one wide space first, then no wide bar and three wide spaces.
      const std::uint64_t sb = Bars(c);
      const std::uint64_t ss = Spaces(c);
      std::uint64_t tb = sb / 7 + sb / 14;
      std::uint64_t ts = ss / 5 + ss / 10;
      value = Look(table, Classify(c, tb, ts));
      if (value == kNoValue) {
        tb = sb / 5 + sb / 10;
        ts = ss / 7 + ss / 14;
        value = Look(table, Classify(c, tb, ts));
      }
      if (value == kNoValue || !Consistent(thresholds, tb, ts, width)) return std::nullopt;
      thresholds = {tb, ts, Difference(tb, ts)};
    } else {
      value = Look(table, Classify(c, width / 8, width / 8));
      if (value == kNoValue) return std::nullopt;
    }
    values.v[values.n++] = value;
    if (value == kStar) return FinishRead(d, values, s, c, end, out, false, step);
    if (values.n >= most || values.n >= kValueBuffer) {
      *step = 6;
      return result::kDoesNotFit;
    }
    gapReference = width / 8;
  }
}

std::uint32_t DecodeMain(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out, bool split) {
  const std::uint32_t entry = split ? kLogSplit : kLogSum;
  d.log.Append(entry);
  for (std::ptrdiff_t attempt = 0; attempt < 2; ++attempt) {
    std::uint32_t step = 0;
    bool backward = false;
    if (const auto r = MainAttempt(d, At(start, end, 2 * attempt), end, out, split, &step, &backward)) {
      d.log.Append(entry + 1, *r == 8 ? backward : 0, 0, *r == 8 ? 0 : step);
      return *r;
    }
  }
  d.log.Append(entry + 1, 0, 0, 1);
  return 0;
}

// The second set's classification of one character (elements in reading order): its value, 43
// or 44 for a start read forwards or backwards, kNoValue for none; the thresholds used.
std::uint8_t ClassifyAverage(bool first, const Element* e, Factors f, SplitThresholds* t) {
  const std::uint64_t a = Width(e) / 12;
  t->tb = f.bar * a / 10;
  t->ts = f.space * a / 10;
  const std::uint16_t p = Classify(e, t->tb, t->ts);
  if (first) return IsForwardStart(p) ? kStar : IsBackwardStart(p) ? kBackwardStar : kNoValue;
  return Look(kCharTable, p);
}

std::uint8_t ClassifySplit(bool first, const Element* e, Factors f, SplitThresholds* t) {
  t->tb = Bars(e) / 7 * f.bar / 10;
  t->ts = Spaces(e) / 5 * f.space / 10;
  std::uint16_t p = Classify(e, t->tb, t->ts);
  if (p < 400 && kCharTable[p] == kNoValue) {
    t->tb = Bars(e) / 5 * f.bar / 10;
    t->ts = Spaces(e) / 7 * f.space / 10;
    p = Classify(e, t->tb, t->ts);
  }
  t->d = Difference(t->tb, t->ts);
  if (first) return IsForwardStart(p) ? kStar : IsBackwardStart(p) ? kBackwardStar : kNoValue;
  return Look(kCharTable, p);
}

std::uint32_t SecondAttempt(Decoder& d, const Element* s, const Element* end, const ReadBuffer& out) {
  const LearnParamSet& params = d.learning.params;
  const Factors f = kWidthFactorTable[std::min<std::size_t>(params[param::kThresholdRow], 7)];
  const bool split = params[param::kClassifyOrder] == 1;
  const bool gapTest = params[param::kGapTests] == 1;
  const auto classify = split ? ClassifySplit : ClassifyAverage;
  if (!Has(s, end, 8) || Width(s) > kMaxCharWidth) return 0;
  SplitThresholds thresholds;
  const std::uint8_t start = classify(true, s, f, &thresholds);
  if (start != kStar && start != kBackwardStar) return 0;
  Values values;
  values.backward = start == kBackwardStar;
  values.v[values.n++] = kStar;
  WorstGrade grades;
  grades.Add(GradeCode39Char(s, static_cast<std::uint32_t>(thresholds.tb), static_cast<std::uint32_t>(thresholds.ts)));
  std::uint64_t gapReference = std::max(thresholds.tb, thresholds.ts);
  for (std::ptrdiff_t at = 10;; at += 10) {
    if (!Has(s, end, at + 8)) return 0;
    const Element* c = s + at;
    if (gapTest && c[-1] > 4 * gapReference) return 0;
    const std::uint64_t width = Width(c);
    if (width > kMaxCharWidth) return 0;
    std::array<Element, 9> e{};
    std::copy_n(c, 9, e.begin());
    if (values.backward) std::reverse(e.begin(), e.end());
    SplitThresholds t;
    const std::uint8_t value = classify(false, e.data(), f, &t);
    if (value == kNoValue) return 0;
    if (split) {
      if (!Consistent(thresholds, t.tb, t.ts, width)) return 0;
      thresholds = t;
    }
    grades.Add(GradeCode39Char(e.data(), static_cast<std::uint32_t>(t.tb), static_cast<std::uint32_t>(t.ts)));
    values.v[values.n++] = value;
    if (value == kStar) {
      std::uint32_t step = 0;
      const std::uint32_t r = FinishRead(d, values, s, c, end, out, true, &step);
      return r == 8 && !grades.Meets(d.requiredRank) ? 0 : r;
    }
    if (values.n >= kValueBuffer) return 0;
    gapReference = width;
  }
}

}  // namespace

std::uint32_t DecodeCode39(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  switch (d.options->level) {
    case 0: return DecodeMain(d, start, end, out, false);
    case 1: {
      const std::uint32_t r = DecodeMain(d, start, end, out, false);
      return Low16(r) != 0 ? r : DecodeMain(d, start, end, out, true);
    }
    case 2: return DecodeMain(d, start, end, out, true);
    default: return 0;
  }
}

std::uint32_t DecodeCode39Second(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  return AttemptTwice(SecondAttempt, d, start, end, out);
}

char GradeCode39Char(const Element* e, std::uint32_t tb, std::uint32_t ts) {
  WidthSplit bars;
  WidthSplit spaces;
  for (int i = 0; i < 9; ++i) {
    if (i % 2 == 0) bars.Add(e[i], e[i] > tb);
    else spaces.Add(e[i], e[i] > ts);
  }
  std::uint32_t ratio = 100;
  if (bars.Wide() == 2) {
    const auto n = bars.NarrowRatio(tb);
    const auto w = bars.WideRatio(tb);
    if (!n || !w) return 'Z';
    ratio = std::min(*n, *w);
  } else if (bars.Wide() != 0) {
    return 'Z';
  }
  if (spaces.Wide() != 1 && spaces.Wide() != 3) return 'Z';
  const auto n = spaces.NarrowRatio(ts);
  const auto w = spaces.WideRatio(ts);
  if (!n || !w) return 'Z';
  return GradeLetter(std::min({ratio, *n, *w}));
}

}  // namespace kiv::lzr::linear
