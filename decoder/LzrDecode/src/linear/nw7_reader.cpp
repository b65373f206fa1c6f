// NW-7. A character is seven elements (four bars, three spaces) and an inter-character gap;
// two or three of the seven are wide. The main set sorts a character's bars and spaces and
// finds the wide ones from the widest (the start from the narrowest bar, since its first bar
// may be printed wide); the second set sorts or averages with learning's factors and grades.
#include "nw7_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "decoder.h"
#include "learning.h"
#include "linear_common.h"

namespace kiv::lzr::linear {
namespace {

constexpr std::uint32_t kLogEntry = 7;
constexpr std::uint32_t kLogStep = 8;
constexpr std::uint16_t kRead = 9;
constexpr std::size_t kMostCharacters = 99;
constexpr std::uint32_t kDefaultQuietFactor = 8;

// The 20 characters and their patterns: element 0 in bit 0x40, a set bit wide.
constexpr std::string_view kCharacters = "0123456789-$:/.+ABCD";
constexpr std::array<std::uint8_t, 20> kPatterns{0x03, 0x06, 0x09, 0x60, 0x12, 0x42, 0x21, 0x24, 0x30, 0x48,
                                                 0x0C, 0x18, 0x45, 0x51, 0x54, 0x15, 0x1A, 0x29, 0x0B, 0x0E};

constexpr std::uint8_t Reversed(std::uint8_t p) {
  std::uint8_t r = 0;
  for (int i = 0; i < 7; ++i) {
    if ((p >> i) & 1) r = static_cast<std::uint8_t>(r | (0x40 >> i));
  }
  return r;
}

using Table = std::array<char, 128>;

// The characters under their patterns read forwards or backwards; starts only the letters,
// under their patterns with the first element narrow and wide.
constexpr Table MakeTable(bool backward, bool startsOnly) {
  Table t{};
  for (std::size_t i = 0; i < kPatterns.size(); ++i) {
    const char c = kCharacters[i];
    const bool letter = c >= 'A' && c <= 'D';
    if (startsOnly && !letter) continue;
    const std::uint8_t p = backward ? Reversed(kPatterns[i]) : kPatterns[i];
    if (startsOnly) {
      t[p & 0x3F] = c;
      t[p | 0x40] = c;
    } else {
      t[p] = c;
    }
  }
  return t;
}

constexpr Table kCharTable = MakeTable(false, false);
constexpr Table kReverseCharTable = MakeTable(true, false);
constexpr Table kStartTable = MakeTable(false, true);
constexpr Table kReverseStartTable = MakeTable(true, true);
static_assert(kStartTable[0x1A] == 'A' && kStartTable[0x5A] == 'A' && kReverseStartTable[0x0A] == 'B' &&
              kReverseStartTable[0x68] == 'C' && kReverseStartTable[0x38] == 'D');

constexpr std::uint32_t CheckValue(char c) { return static_cast<std::uint32_t>(kCharacters.find(c)); }
constexpr bool IsLetter(char c) { return c >= 'A' && c <= 'D'; }

struct Factors {
  std::uint32_t bar;
  std::uint32_t space;
};
// Learning parameter 4 picks the row; tenths.
constexpr std::array<Factors, 8> kWidthFactorTable{
    {{15, 15}, {15, 16}, {15, 16}, {14, 15}, {15, 14}, {17, 15}, {15, 17}, {13, 15}}};

// A character's bars (L1 >= ... >= L4) and spaces (S1 >= S2 >= S3) sorted, with the pattern bits
// of the widest and the middle space.
struct Sorted {
  std::array<std::uint32_t, 4> l{};
  std::array<std::uint32_t, 3> s{};
  std::uint8_t widestBit = 0;
  std::uint8_t middleBit = 0;
};

Sorted SortCharElements(const Element* e) {
  Sorted st;
  for (int i = 0; i < 4; ++i) st.l[i] = e[2 * i];
  std::sort(st.l.begin(), st.l.end(), std::greater<>());
  // Widest first; equal widths keep their order (an insertion sort: nothing allocated).
  std::array<int, 3> spaces{1, 3, 5};
  for (int i = 1; i < 3; ++i) {
    for (int j = i; j > 0 && e[spaces[j]] > e[spaces[j - 1]]; --j) std::swap(spaces[j], spaces[j - 1]);
  }
  for (int i = 0; i < 3; ++i) st.s[i] = e[spaces[i]];
  st.widestBit = static_cast<std::uint8_t>(0x40 >> spaces[0]);
  st.middleBit = static_cast<std::uint8_t>(0x40 >> spaces[1]);
  return st;
}

// The pattern of a character: bars wider than tb, and the widest space (and the middle one when it
// lies nearer the widest than the narrowest) when the widest is half again the narrowest.
std::uint8_t SortedPattern(const Element* e, const Sorted& st, std::uint64_t tb) {
  std::uint8_t p = 0;
  for (int i = 0; i < 4; ++i) {
    if (e[2 * i] > tb) p = static_cast<std::uint8_t>(p | (0x40 >> (2 * i)));
  }
  const std::uint64_t s1 = st.s[0], s2 = st.s[1], s3 = st.s[2];
  if (s1 > s3 + s3 / 2) {
    p = static_cast<std::uint8_t>(p | st.widestBit);
    if (s1 - s2 < s2 - s3) p = static_cast<std::uint8_t>(p | st.middleBit);
  }
  return p;
}

std::uint64_t StartThreshold(const Sorted& st) { return st.l[3] + (st.l[3] + st.l[3] / 2) / 2; }
std::uint64_t LaterThreshold(const Sorted& st) { return (st.l[0] + st.l[0] / 2) / 2; }
// The space threshold a sorted classification stands for, for the grade.
std::uint64_t SortedSpaceThreshold(const Sorted& st) { return st.s[2] + st.s[2] / 2; }

bool StartGapFails(const Sorted& st, Element gap) {
  const std::uint64_t limit = st.s[0] > 2ull * st.l[3] ? 3ull * st.s[0] : 6ull * st.l[3];
  return gap > limit;
}
bool StartRatioFails(const Sorted& st) { return st.s[0] > 5ull * st.s[2] || st.l[1] > 5ull * st.l[3]; }
bool LaterRatioFails(const Sorted& st) { return st.s[0] > 5ull * st.s[2] || st.l[0] > 5ull * st.l[3]; }
bool LaterGapFails(const Sorted& st, Element gap) { return gap > 3ull * std::max(st.s[0], st.l[0]); }

struct Read {
  std::array<char, kMostCharacters> text{};
  std::size_t n = 0;
  bool reversed = false;
};

// Whether the characters read from s (text in scan order) keep their narrow and wide elements
// apart (TwoWidths); a character's wide elements are those of its pattern.
bool TwoWidthsApart(const Element* s, const Read& read) {
  TwoWidths widths;
  for (std::size_t k = 0; k < read.n; ++k) {
    const std::uint8_t pattern = kPatterns[kCharacters.find(read.text[k])];
    const std::uint8_t scanned = read.reversed ? Reversed(pattern) : pattern;
    const Element* c = s + 8 * k;
    for (int i = k == 0 ? 1 : 0; i < 7; ++i) widths.Add(i % 2 == 0, c[i], (scanned & (0x40 >> i)) != 0);
  }
  return widths.Apart();
}

// The end of both sets' reads: the trailing quiet zone after the stop character, length,
// direction, check character and its removal, output and positions.
std::uint32_t FinishRead(Decoder& d, Read& read, const Element* attemptStart, const Element* stop, const Element* end,
                         const ReadBuffer& out, std::size_t fewest, std::size_t most, std::uint32_t* step) {
  const LzrCodeOption& o = d.options->Code(Symbology::Nw7);
  const Element* q = At(stop, end, 7);
  const Element* unchecked = o.chkd == 1 ? nullptr : attemptStart;  // TrailingQuietZone
  const Element* symbolEnd = q;
  if (read.n < 5) {
    const Sorted st = SortCharElements(stop);
    if (TrailingQuietZone(unchecked, q, end, 9ull * std::min({stop[2], stop[4], st.s[2]})) != TrailingQuiet::kClear) {
      *step = 106;
      return 0;
    }
  } else {
    const std::uint64_t u = std::min<std::uint64_t>(std::uint64_t{stop[1]} + stop[3] + stop[5],
                                                    std::uint64_t{stop[6]} * d.Tolerance(2, kDefaultQuietFactor));
    const TrailingQuiet quiet = TrailingQuietZone(unchecked, q, end, u);
    if (quiet == TrailingQuiet::kNone) {
      *step = 105;
      return 0;
    }
    if (quiet == TrailingQuiet::kBehindSpot) symbolEnd = At(q, end, 8);
  }
  if (read.n < (d.CodeMask() == MaskOf(Symbology::Nw7) ? 3u : 4u)) {
    *step = 8;
    return 0;
  }
  if (!TwoWidthsApart(attemptStart, read)) {
    *step = 107;
    return 0;
  }
  if (unchecked != nullptr && !MarginWiderThanSymbol(d, attemptStart, q)) {
    *step = 108;
    return 0;
  }
  if (read.n < fewest || read.n > most) {
    *step = 8;
    return result::kDoesNotFit;
  }
  if (read.reversed) std::reverse(read.text.begin(), read.text.begin() + static_cast<std::ptrdiff_t>(read.n));
  if (o.chkd == 1) {
    // Start, a data character, the check character and the stop at least: a check character
    // alone carries no data.
    if (read.n < 4) {
      *step = 8;
      return result::kDoesNotFit;
    }
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < read.n; ++i) sum += CheckValue(read.text[i]);
    if (sum % 16 != 0) {
      std::fill_n(out.data, std::min(read.n, out.capacity), std::uint8_t{0});
      *out.length = 0;
      return result::kCheckFailed;
    }
    if (o.chkch == 0) {
      read.text[read.n - 2] = read.text[read.n - 1];  // the stop letter takes the check's place
      --read.n;
    }
  }
  if (!WriteText(out, reinterpret_cast<const std::uint8_t*>(read.text.data()), read.n)) return result::kDoesNotFit;
  d.symbolStart = attemptStart;
  d.symbolEnd = symbolEnd;
  d.scanEnd = end;
  d.nw7Result = kRead;
  return kRead;
}

// One main-set attempt from s: the result, or nothing when a character is in no table (the
// reader then tries two elements further on).
std::optional<std::uint32_t> MainAttempt(Decoder& d, const Element* s, const Element* end, const ReadBuffer& out,
                                         std::uint32_t* step) {
  const LzrCodeOption& o = d.options->Code(Symbology::Nw7);
  if (!Has(s, end, 7)) {
    *step = 1;
    return 0;
  }
  Sorted st = SortCharElements(s);
  std::uint8_t pattern = SortedPattern(s, st, StartThreshold(st));
  if (StartGapFails(st, s[7])) {
    *step = 2;
    return 0;
  }
  if (StartRatioFails(st)) {
    *step = 3;
    return 0;
  }
  Read read;
  char letter = kStartTable[pattern];
  if (letter == 0) {
    letter = kReverseStartTable[pattern];
    read.reversed = true;
  }
  if (letter == 0) {
    *step = 103;
    return std::nullopt;
  }
  // Reversed B and C show one wide bar, which the narrowest-bar threshold may miss when the first
  // bar is not the widest: once more against the widest bar.
  if (read.reversed && (letter == 'B' || letter == 'C') && !(s[0] > s[2] && s[0] > s[4] && s[0] > s[6])) {
    pattern = SortedPattern(s, st, st.l[0] - st.l[0] / 4);
    letter = kStartTable[pattern];
    read.reversed = letter == 0;
    if (letter == 0) letter = kReverseStartTable[pattern];
    if (letter == 0) {
      *step = 103;
      return std::nullopt;
    }
  }
  read.text[read.n++] = letter;
  const Table& table = read.reversed ? kReverseCharTable : kCharTable;
  for (std::ptrdiff_t at = 8;; at += 8) {
    if (read.n == kMostCharacters) {
      *step = 4;
      return 0;
    }
    if (!Has(s, end, at + 6)) {
      *step = 5;
      return 0;
    }
    const Element* c = s + at;
    st = SortCharElements(c);
    if (LaterRatioFails(st)) {
      *step = 6;
      return 0;
    }
    const char ch = table[SortedPattern(c, st, LaterThreshold(st))];
    if (ch == 0) {
      *step = read.reversed ? 104 : 103;
      return std::nullopt;
    }
    read.text[read.n++] = ch;
    if (IsLetter(ch)) {
      const std::size_t most = std::min<std::size_t>(std::size_t{o.max} + 2u, 98);
      const std::size_t fewest = std::max<std::size_t>(std::size_t{o.min} + 2u, 3);
      return FinishRead(d, read, s, c, end, out, fewest, most, step);
    }
    if (!Has(s, end, at + 7) || LaterGapFails(st, c[7])) {
      *step = 7;
      return 0;
    }
  }
}

// The second set's classification of one character (elements in reading order) and the
// thresholds it used.
struct Classified {
  char value = 0;  // a start read backwards: its letter + 16
  std::uint64_t tb = 0;
  std::uint64_t ts = 0;
};

std::uint8_t ThresholdPattern(const Element* e, std::uint64_t tb, std::uint64_t ts) {
  std::uint8_t p = 0;
  for (int i = 0; i < 7; ++i) {
    if (e[i] > (i % 2 == 0 ? tb : ts)) p = static_cast<std::uint8_t>(p | (0x40 >> i));
  }
  return p;
}

char StartValue(std::uint8_t pattern) {
  if (kStartTable[pattern] != 0) return kStartTable[pattern];
  return kReverseStartTable[pattern] != 0 ? static_cast<char>(kReverseStartTable[pattern] + 16) : 0;
}

Classified ClassifyNw7Sorted(bool first, const Element* e) {
  const Sorted st = SortCharElements(e);
  Classified c{0, first ? StartThreshold(st) : LaterThreshold(st), SortedSpaceThreshold(st)};
  const std::uint8_t p = SortedPattern(e, st, c.tb);
  c.value = first ? StartValue(p) : kCharTable[p];
  return c;
}

Classified ClassifyNw7Average(bool first, const Element* e, Factors f) {
  const std::uint64_t bars = std::uint64_t{e[0]} + e[2] + e[4] + e[6];
  const std::uint64_t spaces = std::uint64_t{e[1]} + e[3] + e[5];
  Classified c{0, bars / 5 * f.bar / 10, (first ? spaces / 5 : spaces / 4) * f.space / 10};
  if (first) {
    c.value = StartValue(ThresholdPattern(e, c.tb, c.ts));
    return c;
  }
  c.value = kCharTable[ThresholdPattern(e, c.tb, c.ts)];
  if (c.value == 0) {
    c.tb = bars / 7 * f.bar / 10;
    c.ts = spaces / 3 * f.space / 10;
    c.value = kCharTable[ThresholdPattern(e, c.tb, c.ts)];
  }
  return c;
}

std::uint32_t SecondAttempt(Decoder& d, const Element* s, const Element* end, const ReadBuffer& out) {
  const LzrCodeOption& o = d.options->Code(Symbology::Nw7);
  const LearnParamSet& params = d.learning.params;
  const Factors f = kWidthFactorTable[std::min<std::size_t>(params[param::kThresholdRow], 7)];
  const bool sorted = params[param::kClassifyOrder] == 1;
  const bool gapTests = params[param::kGapTests] == 1;
  const bool ratioTests = params[param::kRatioTests] == 1;
  const auto classify = [&](bool first, const Element* e) {
    return sorted ? ClassifyNw7Sorted(first, e) : ClassifyNw7Average(first, e, f);
  };
  if (!Has(s, end, 7)) return 0;
  Sorted st = SortCharElements(s);
  if (gapTests && StartGapFails(st, s[7])) return 0;
  if (ratioTests && StartRatioFails(st)) return 0;
  Classified c = classify(true, s);
  Read read;
  read.reversed = c.value >= 'A' + 16;
  if (sorted && read.reversed && (c.value == 'B' + 16 || c.value == 'C' + 16) &&
      !(s[0] > s[2] && s[0] > s[4] && s[0] > s[6])) {
    c = ClassifyNw7Sorted(false, s);
    read.reversed = false;
  }
  if (c.value == 0) return 0;
  WorstGrade grades;
  grades.Add(GradeNw7Char(s, static_cast<std::uint32_t>(c.tb), static_cast<std::uint32_t>(c.ts)));
  read.text[read.n++] = static_cast<char>(read.reversed ? c.value - 16 : c.value);
  for (std::ptrdiff_t at = 8;; at += 8) {
    if (read.n == kMostCharacters || !Has(s, end, at + 6)) return 0;
    std::array<Element, 7> e{};
    std::copy_n(s + at, 7, e.begin());
    if (read.reversed) std::reverse(e.begin(), e.end());
    st = SortCharElements(e.data());
    if (ratioTests && LaterRatioFails(st)) return 0;
    c = classify(false, e.data());
    if (c.value == 0) return 0;
    grades.Add(GradeNw7Char(e.data(), static_cast<std::uint32_t>(c.tb), static_cast<std::uint32_t>(c.ts)));
    read.text[read.n++] = c.value;
    if (IsLetter(c.value)) {
      std::uint32_t step = 0;
      const std::uint32_t r = FinishRead(d, read, s, s + at, end, out, std::size_t{o.min} + 2u,
                                         std::size_t{o.max} + 2u, &step);
      return r == kRead && !grades.Meets(d.requiredRank) ? 0 : r;
    }
    if (gapTests && (!Has(s, end, at + 7) || LaterGapFails(st, s[at + 7]))) return 0;
  }
}

}  // namespace

std::uint32_t DecodeNw7(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  d.log.Append(kLogEntry);
  for (std::ptrdiff_t attempt = 0; attempt < 2; ++attempt) {
    std::uint32_t step = 0;
    if (const auto r = MainAttempt(d, At(start, end, 2 * attempt), end, out, &step)) {
      if (*r == kRead) d.log.Append(kLogStep, kRead, *out.length, 0);
      else d.log.Append(kLogStep, 0, 0, step);
      return *r;
    }
  }
  d.log.Append(kLogStep, 0, 0, 101);
  return 0;
}

std::uint32_t DecodeNw7Second(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  return AttemptTwice(SecondAttempt, d, start, end, out);
}

char GradeNw7Char(const Element* e, std::uint32_t tb, std::uint32_t ts) {
  WidthSplit bars;
  WidthSplit spaces;
  for (int i = 0; i < 7; ++i) {
    if (i % 2 == 0) bars.Add(e[i], e[i] > tb);
    else spaces.Add(e[i], e[i] > ts);
  }
  if (bars.Wide() != 1 && bars.Wide() != 3) return 'Z';
  const auto barNarrow = bars.NarrowRatio(tb);
  const auto barWide = bars.WideRatio(tb);
  if (!barNarrow || !barWide) return 'Z';
  std::uint32_t ratio = std::min(*barNarrow, *barWide);
  const auto spaceNarrow = spaces.NarrowRatio(ts);
  if (!spaceNarrow) return 'Z';
  ratio = std::min(ratio, *spaceNarrow);
  if (spaces.Wide() == 1 || spaces.Wide() == 2) {
    const auto spaceWide = spaces.WideRatio(ts);
    if (!spaceWide) return 'Z';
    ratio = std::min(ratio, *spaceWide);
  } else if (spaces.Wide() != 0) {
    return 'Z';
  }
  return GradeLetter(ratio);
}

}  // namespace kiv::lzr::linear
