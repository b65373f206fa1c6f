// Code 93. A character is six elements of nine modules, each one to four modules wide, told
// apart by its edge-to-edge distances (two neighbouring elements, two to five modules): the
// first four distances make the pattern byte. Characters follow without a gap; the stop is
// followed by a one-module termination bar.
#include "code93_reader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "decoder.h"
#include "learning.h"
#include "linear_common.h"

namespace kiv::lzr::linear {
namespace {

constexpr std::uint32_t kLogEntry = 15;
constexpr std::uint32_t kLogStep = 16;
constexpr std::uint16_t kRead = 12;
constexpr std::uint8_t kNoValue = 0x80;
constexpr std::uint8_t kStartStop = 47;
constexpr std::size_t kValueBuffer = 120;
constexpr std::size_t kSecondSetValues = 118;
constexpr std::uint32_t kDefaultQuietFactor = 8;

// The 48 characters in value order as module widths: 0-9, A-Z, "-", ".", space, "$", "/", "+",
// "%", the shifts ($), (%), (/), (+), and start/stop.
constexpr std::array<const char*, 48> kModules{
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211", "111141"};
constexpr char kCharSet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// The pattern byte of six module counts: each sum of two neighbours, 2 to 5 modules, gives
// code 0 to 3; the first four sums make the byte. Other sums give code 0.
constexpr std::uint8_t Code93EdgePattern(const std::uint32_t* counts) {
  std::uint8_t p = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t t = counts[i] + counts[i + 1];
    p = static_cast<std::uint8_t>(p * 4 + (t >= 2 && t <= 5 ? t - 2 : 0));
  }
  return p;
}

constexpr std::array<std::uint8_t, 256> MakeCharTable() {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = kNoValue;
  for (std::size_t value = 0; value < kModules.size(); ++value) {
    std::uint32_t counts[6]{};
    for (int i = 0; i < 6; ++i) counts[i] = static_cast<std::uint32_t>(kModules[value][i] - '0');
    t[Code93EdgePattern(counts)] = static_cast<std::uint8_t>(value);
  }
  return t;
}

constexpr bool EveryCharacterIsNineModulesAndUnique() {
  std::array<bool, 256> seen{};
  for (const char* m : kModules) {
    std::uint32_t counts[6]{};
    std::uint32_t sum = 0;
    for (int i = 0; i < 6; ++i) sum += counts[i] = static_cast<std::uint32_t>(m[i] - '0');
    const std::uint8_t p = Code93EdgePattern(counts);
    if (sum != 9 || seen[p]) return false;
    seen[p] = true;
  }
  return true;
}
static_assert(EveryCharacterIsNineModulesAndUnique());

constexpr std::array<std::uint8_t, 256> kCharTable = MakeCharTable();
static_assert(kCharTable[0x03] == kStartStop);

bool IsForwardStart(std::uint8_t p) { return p == 0x03 || p == 0x43; }
// The stop read backwards, from its termination bar.
bool IsBackwardStart(std::uint8_t p) { return p == 0x3C || p == 0x7C; }

struct Factors {
  std::uint32_t bar;
  std::uint32_t space;
};
// Learning parameter 4 picks the row; tenths.
constexpr std::array<Factors, 8> kWidthFactorTable{
    {{15, 15}, {15, 16}, {16, 15}, {15, 14}, {14, 15}, {15, 17}, {17, 15}, {15, 13}}};

std::uint64_t Sum6(const Element* e) {
  std::uint64_t s = 0;
  for (int i = 0; i < 6; ++i) s += e[i];
  return s;
}

// The main set's pattern: distances against decision points from the character's width c (nine
// modules): 2.5, 3.5 and 4.5 modules, compared as 18 t < (2j + 5) c. Whole counts, not eighths
// of them: at eight to ten counts a module eighths round a distance by up to a module; and the
// midpoint between three and four modules, not 3.66 (13/32 of c), where jitter pushed four-
// module distances below the point. Backward, distances t5 to t2 stand for t1 to t4.
std::uint8_t MainPattern(const Element* e, bool backward) {
  std::array<std::uint64_t, 5> t{};
  for (int i = 0; i < 5; ++i) t[i] = std::uint64_t{e[i]} + e[i + 1];
  const std::uint64_t c = t[0] + t[2] + t[4];
  std::uint8_t p = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t ti = backward ? t[4 - i] : t[i];
    const std::uint8_t code = 18 * ti < 5 * c ? 0 : 18 * ti < 7 * c ? 1 : 18 * ti < 9 * c ? 2 : 3;
    p = static_cast<std::uint8_t>(p * 4 + code);
  }
  return p;
}

// The second set's classifications of six elements in reading order; 0 when the elements
// are not a Code 93 character.
std::uint8_t ClassifyCode93Edges(const Element* e, Factors f) {
  const std::uint64_t m = Sum6(e) / 9;
  const std::uint64_t t = f.bar * m / 10;
  std::uint8_t p = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t ti = std::uint64_t{e[i]} + e[i + 1];
    const std::uint8_t code = ti < t + m ? 0 : ti < t + 2 * m ? 1 : ti < t + 3 * m ? 2 : 3;
    p = static_cast<std::uint8_t>(p * 4 + code);
  }
  return p;
}

std::uint8_t ClassifyCode93Modules(const Element* e, Factors f) {
  std::array<std::uint64_t, 3> b{e[0], e[2], e[4]};
  std::array<std::uint64_t, 3> s{e[1], e[3], e[5]};
  std::sort(b.begin(), b.end(), std::greater<>());
  std::sort(s.begin(), s.end(), std::greater<>());
  // How the nine modules split between bars and spaces, from the widest of each colour.
  const auto alike = [](const std::array<std::uint64_t, 3>& x) { return x[0] < 3 * x[1] / 2 && x[0] < 3 * x[2] / 2; };
  const auto oneDouble = [](const std::array<std::uint64_t, 3>& x) {
    return 3 * x[1] / 2 < x[0] && x[0] < 5 * x[1] / 2 && 3 * x[2] / 2 < x[0] && x[0] < 5 * x[2] / 2;
  };
  std::uint64_t barModules = 0;
  if (alike(b)) barModules = 3;
  else if (alike(s)) barModules = 6;
  else if (oneDouble(b)) barModules = 4;
  else if (oneDouble(s)) barModules = 5;
  else return 0;
  const std::uint64_t mb = (b[0] + b[1] + b[2]) / barModules;
  const std::uint64_t ms = (s[0] + s[1] + s[2]) / (9 - barModules);
  const std::uint64_t tb = f.bar * mb / 10;
  const std::uint64_t ts = f.space * ms / 10;
  std::uint32_t counts[6]{};
  for (int i = 0; i < 6; ++i) {
    const std::uint64_t unit = i % 2 == 0 ? mb : ms;
    const std::uint64_t t = i % 2 == 0 ? tb : ts;
    counts[i] = e[i] < t ? 1 : e[i] < t + unit ? 2 : e[i] < t + 2 * unit ? 3 : 4;
  }
  return Code93EdgePattern(counts);
}

struct Values {
  std::array<std::uint8_t, kValueBuffer> v{};
  std::size_t n = 0;
  bool backward = false;
};

// Data values with the weights 1, 2, ... from the right, starting again after maxWeight.
bool CheckPasses(const Values& values, std::size_t count, std::uint32_t maxWeight) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += values.v[count - 1 - i] * (i % maxWeight + 1);
  return sum % 47 == values.v[count];
}

// The end of both sets' reads: the trailing quiet zone, length, direction, check characters,
// full-ASCII output and positions. q is the element after the symbol.
std::uint32_t FinishRead(Decoder& d, Values& values, const Element* attemptStart, const Element* q, const Element* end,
                         const ReadBuffer& out, bool testMax, std::uint32_t* step) {
  const LzrCodeOption& o = d.options->Code(Symbology::Code93);
  const Element* unchecked = o.chkd == 1 ? nullptr : attemptStart;  // TrailingQuietZone
  const TrailingQuiet quiet =
      TrailingQuietZone(unchecked, q, end, std::uint64_t{q[-1]} * d.Tolerance(8, kDefaultQuietFactor));
  if (quiet == TrailingQuiet::kNone) {
    *step = 4;
    return 0;
  }
  const Element* symbolEnd = quiet == TrailingQuiet::kBehindSpot ? At(q, end, 2) : q;
  if (values.n < 3) {
    *step = 5;
    return 0;
  }
  if (values.n < std::size_t{o.min} + 2u) {
    *step = 5;
    return result::kDoesNotFit;
  }
  if (testMax && values.n > std::size_t{o.max} + 2u) {
    *step = 3;
    return result::kDoesNotFit;
  }
  if (values.backward) std::reverse(values.v.begin(), values.v.begin() + static_cast<std::ptrdiff_t>(values.n));
  const std::size_t data = values.n - 2;
  if (o.chkd == 1) {
    if (!CheckPasses(values, data, 20)) {
      *step = 6;
      return result::kCheckFailed;
    }
    if (!CheckPasses(values, data + 1, 15)) {
      *step = 7;
      return result::kCheckFailed;
    }
  }
  std::array<std::uint8_t, kValueBuffer> text{};
  std::size_t length = 0;
  for (std::size_t i = 0; i < data; ++i) {
    const std::uint8_t v = values.v[i];
    if (v < 43) {
      text[length++] = static_cast<std::uint8_t>(kCharSet[v]);
      continue;
    }
    // A shift takes the next data value, a letter, as its partner.
    if (i + 1 == data || values.v[i + 1] < 10 || values.v[i + 1] > 35) {
      *step = 8;
      return result::kNotConvertible;
    }
    static constexpr Shift kShifts[] = {Shift::kDollar, Shift::kPercent, Shift::kSlash, Shift::kPlus};
    text[length++] = FullAsciiByte(kShifts[v - 43], values.v[++i]);
  }
  if (!WriteText(out, text.data(), length)) return result::kDoesNotFit;
  d.symbolStart = attemptStart;
  d.symbolEnd = symbolEnd;
  d.scanEnd = end;
  return kRead;
}

// One main-set attempt from s: the result, or nothing when a character is not Code 93 (the
// reader then tries two elements further on).
std::optional<std::uint32_t> MainAttempt(Decoder& d, const Element* s, const Element* end, const ReadBuffer& out,
                                         std::uint32_t* step) {
  if (!Has(s, end, 5)) {
    *step = 2;
    return 0;
  }
  Values values;
  const std::uint8_t start = MainPattern(s, false);
  if (IsBackwardStart(start)) values.backward = true;
  else if (!IsForwardStart(start)) return std::nullopt;
  const std::size_t most = std::size_t{d.options->Code(Symbology::Code93).max} + 2u;
  // Backward, the termination bar came first: every character lies one element later.
  for (std::ptrdiff_t at = values.backward ? 7 : 6;; at += 6) {
    if (!Has(s, end, at + 5)) {
      *step = 2;
      return 0;
    }
    const std::uint8_t value = kCharTable[MainPattern(s + at, values.backward)];
    if (value == kNoValue) return std::nullopt;
    if (value == kStartStop) {
      // After the stop's termination bar, or after the start read backwards.
      const Element* q = At(s, end, at + (values.backward ? 6 : 7));
      return FinishRead(d, values, s, q, end, out, false, step);
    }
    if (values.n == kValueBuffer) {
      *step = 3;
      return result::kDoesNotFit;
    }
    values.v[values.n++] = value;
    if (values.n > most) {
      *step = 3;
      return result::kDoesNotFit;
    }
  }
}

std::uint32_t SecondAttempt(Decoder& d, const Element* s, const Element* end, const ReadBuffer& out) {
  const LearnParamSet& params = d.learning.params;
  const Factors f = kWidthFactorTable[std::min<std::size_t>(params[param::kThresholdRow], 7)];
  const bool modules = params[param::kClassifyOrder] == 1;
  const auto classify = [&](const Element* e) { return modules ? ClassifyCode93Modules(e, f) : ClassifyCode93Edges(e, f); };
  if (!Has(s, end, 5)) return 0;
  Values values;
  const std::uint8_t start = classify(s);
  if (IsBackwardStart(start)) values.backward = true;
  else if (!IsForwardStart(start)) return 0;
  WorstGrade grades;
  grades.Add(GradeCode93Char(s));
  for (std::ptrdiff_t at = values.backward ? 7 : 6;; at += 6) {
    if (!Has(s, end, at + 5)) return 0;
    std::array<Element, 6> e{};
    std::copy_n(s + at, 6, e.begin());
    if (values.backward) std::reverse(e.begin(), e.end());
    const std::uint8_t value = kCharTable[classify(e.data())];
    if (value == kNoValue) return 0;
    grades.Add(GradeCode93Char(e.data()));
    if (value == kStartStop) {
      std::uint32_t step = 0;
      const Element* q = At(s, end, at + (values.backward ? 6 : 7));
      const std::uint32_t r = FinishRead(d, values, s, q, end, out, true, &step);
      return r == kRead && !grades.Meets(d.requiredRank) ? 0 : r;
    }
    if (values.n == kSecondSetValues) return 0;
    values.v[values.n++] = value;
  }
}

}  // namespace

std::uint32_t DecodeCode93(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  d.log.Append(kLogEntry);
  for (std::ptrdiff_t attempt = 0; attempt < 2; ++attempt) {
    std::uint32_t step = 0;
    if (const auto r = MainAttempt(d, At(start, end, 2 * attempt), end, out, &step)) {
      d.log.Append(kLogStep, 0, 0, *r == kRead ? 0 : step);
      return *r;
    }
  }
  d.log.Append(kLogStep, 0, 0, 1);
  return 0;
}

std::uint32_t DecodeCode93Second(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  return AttemptTwice(SecondAttempt, d, start, end, out);
}

char GradeCode93Char(const Element* e) {
  const std::uint64_t w = Sum6(e);
  if (w == 0) return 'Z';
  // The decision points between 2 and 3, 3 and 4, 4 and 5 modules.
  const std::uint64_t points[3] = {w / 18 + 2 * (w / 9), w / 18 + 3 * (w / 9), w / 18 + 4 * (w / 9)};
  std::uint64_t nearest = w;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t t = std::uint64_t{e[i]} + e[i + 1];
    for (std::uint64_t point : points) nearest = std::min(nearest, t > point ? t - point : point - t);
  }
  return GradeLetter(static_cast<std::uint32_t>(std::min<std::uint64_t>(1800 * nearest / w, 100)));
}

}  // namespace kiv::lzr::linear
