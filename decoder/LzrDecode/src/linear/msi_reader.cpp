#include "msi_reader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "decoder.h"
#include "learning.h"
#include "linear_common.h"

namespace kiv::lzr::linear {
namespace {

constexpr std::uint32_t kLogEntry = 19;
constexpr std::uint32_t kLogStep = 20;
constexpr std::uint16_t kRead = 14;
constexpr std::uint32_t kDefaultQuietFactor = 4;
constexpr std::size_t kMostDigits = 128;      // more than a scan of 1024 elements can hold
constexpr std::size_t kSecondSetDigits = 120;
constexpr std::size_t kFewestSecondSetDigits = 5;

struct Ratios {
  std::uint32_t bar;
  std::uint32_t space;
};
// Learning parameter 4 picks the row; tenths of the digit's module.
constexpr std::array<Ratios, 8> kMsiRatioTable{
    {{15, 15}, {16, 15}, {15, 16}, {14, 15}, {15, 14}, {17, 15}, {15, 17}, {18, 15}}};

// Luhn-style modulo 10 over n digits, the last being the check digit.
bool Mod10Passes(const std::uint8_t* digits, std::size_t n) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t v = digits[n - 1 - i];
    if (i % 2 == 1) v = v * 2 >= 10 ? v * 2 - 9 : v * 2;
    sum += v;
  }
  return sum % 10 == 0;
}

// Modulo 11 over n digits, the last being the check digit: weights 1, then 2 to 7 repeating.
bool Mod11Passes(const std::uint8_t* digits, std::size_t n) {
  std::uint32_t sum = digits[n - 1];
  for (std::size_t i = 1; i < n; ++i) sum += digits[n - 1 - i] * static_cast<std::uint32_t>(2 + (i - 1) % 6);
  return sum % 11 == 0;
}

struct Digits {
  std::array<std::uint8_t, kMostDigits> v{};  // 0-9
  std::size_t n = 0;
};

// The check digits of MSI_CHKD and their removal; 0 when they pass, else the result. A symbol of
// check digits alone carries no data and is too short (21): junk beside a symbol often reads as
// the one digit 0, whose modulo-10 check holds.
std::uint32_t CheckAndRemove(const LzrCodeOption& o, Digits& digits, std::uint32_t* step) {
  const std::size_t checkDigits = o.chkd == 1 ? 1 : o.chkd == 2 || o.chkd == 3 ? 2 : 0;
  if (checkDigits > 0 && digits.n <= checkDigits) {
    *step = 15;
    return result::kDoesNotFit;
  }
  bool pass = true;
  switch (o.chkd) {
    case 1: pass = Mod10Passes(digits.v.data(), digits.n); break;
    case 2:
    case 3:
      pass = (o.chkd == 2 ? Mod11Passes(digits.v.data(), digits.n - 1) : Mod10Passes(digits.v.data(), digits.n - 1)) &&
             Mod10Passes(digits.v.data(), digits.n);
      break;
    default: break;
  }
  if (!pass) {
    *step = 16 + o.chkd;
    return result::kCheckFailed;
  }
  if (o.chkch == 0) digits.n -= std::min(checkDigits, digits.n);
  return 0;
}

std::uint32_t Finish(Decoder& d, Digits& digits, const Element* p, const Element* end, const ReadBuffer& out) {
  std::array<std::uint8_t, kMostDigits> text{};
  for (std::size_t i = 0; i < digits.n; ++i) text[i] = static_cast<std::uint8_t>('0' + digits.v[i]);
  if (!WriteText(out, text.data(), digits.n)) return result::kDoesNotFit;
  d.symbolEnd = At(p, end, 2);
  d.scanEnd = end;
  return kRead;
}

// The main set's pair test: a bit pair's width above three quarters and at most five quarters
// of the previous pair's.
bool PairFollows(std::uint64_t previous, std::uint64_t total) {
  return (previous + previous / 2) / 2 < total && total <= previous + previous / 4;
}

// Whether the two elements of a bit pair (or of the start character) are one narrow and one
// wide: of the pair's three modules, they differ by more than a quarter of one. The reading
// rules tell a 1 from a 0 by which element is wider alone, so a run of elements of one width,
// the separator row between a stacked DataBar symbol's rows, read as zeros, and a check digit
// of 0 passes on them.
bool OneNarrowOneWide(const Element* pair) {
  const std::uint64_t a = pair[0];
  const std::uint64_t b = pair[1];
  return 12 * (a > b ? a - b : b - a) > a + b;
}

// A quiet zone is wider than the bit pair beside it (the stop's 0 bit, or the first pair of a
// reading: the start's 1 bit, or the stop's 0 bit seen backwards), which no element inside a
// symbol reaches: a wide element is one of a pair's two. The reading rules' own bounds (four
// times the stop's narrow bar; the margin test's ratio, which learning lowers to two) are
// passed by the wide space of a 0 bit whose bar ink spread or a spot has narrowed: the symbol
// would end, or a reading begin, in its middle, and the part read passes a modulo-10 check one
// time in ten.
bool WiderThanStopBit(const Element* p) { return p[3] > std::uint64_t{p[0]} + p[1]; }
bool LeadingQuietFits(const Decoder& d, const Element* start) {
  return start == d.scanStart || start[-1] > std::uint64_t{start[0]} + start[1];
}

// The widest space of a reading, against which its leading quiet zone is held once read: a
// quiet zone is wider than every space of the symbol, and ink spread narrows or widens all
// spaces alike. The test against the first pair alone let the wide space of a 0 bit pass for a
// quiet zone once learning's bar-width adjustment had thinned the pair after it (its bar by a
// module), and a reading from there lost the symbol's first digits, its check holding.
struct WidestSpace {
  std::uint64_t width = 0;
  void Add(std::uint64_t space) { width = std::max(width, space); }
  bool QuietFits(const Decoder& d, const Element* start) const {
    return start == d.scanStart || start[-1] > width;
  }
};

// The width of the start character (a wide bar and a narrow space) or of the stop's space and
// the bar after it seen backwards: three modules, as every bit pair. The reading rules compare
// the first bit pair with nothing, and the second set the second pair neither: a reading that
// began in junk before the quiet zone took the quiet zone for the space of a 0 bit, and the
// thresholds of a digit that held it read every bit 0.
std::uint64_t ReferencePair(const Element* start, bool reverse) {
  return reverse ? std::uint64_t{start[1]} + start[2] : std::uint64_t{start[0]} + start[1];
}

// One reading of the main set of the symbol beginning at start (its start character forward,
// its stop backwards): the result, or nothing on a failure (a forward reading then gives way to
// a reverse one).
std::optional<std::uint32_t> MainReading(Decoder& d, const Element* start, const Element* end, bool reverse,
                                         const ReadBuffer& out, std::uint32_t* step) {
  const LzrCodeOption& o = d.options->Code(Symbology::Msi);
  const std::uint64_t k = d.Tolerance(10, kDefaultQuietFactor);
  const Element* p = start + (reverse ? 3 : 2);
  Digits digits;
  std::uint64_t previous = ReferencePair(start, reverse);
  WidestSpace spaces;
  spaces.Add(start[1]);
  const auto pairOk = [&](const Element* pair) {
    const std::uint64_t total = std::uint64_t{pair[0]} + pair[1];
    const bool ok = PairFollows(previous, total) && OneNarrowOneWide(pair);
    previous = total;
    spaces.Add(reverse ? pair[0] : pair[1]);
    return ok;
  };
  for (;;) {
    if (!Has(p, end, 1)) {
      *step = 2;
      return std::nullopt;
    }
    if (!pairOk(p)) {
      *step = 3;
      return std::nullopt;
    }
    // The end: the stop (a 0 bit and its narrow bar) forward, the start backwards.
    bool ends = false;
    if (!reverse && p[1] >= p[0] && Has(p, end, 2) && p[1] >= p[2]) {
      ends = Has(p, end, 3) && p[3] > std::min<std::uint64_t>(3ull * p[2] + p[1], k * p[2]) && WiderThanStopBit(p);
    } else if (reverse && p[1] >= p[0]) {
      ends = Has(p, end, 2) && p[2] > std::min<std::uint64_t>(3ull * p[1] + p[0], k * p[1]);
    }
    if (ends) break;
    if (!Has(p, end, 7)) {
      *step = 4;
      return std::nullopt;
    }
    std::uint8_t bits = 0;
    for (int j = 0; j < 4; ++j) {
      if (j > 0 && !pairOk(p + 2 * j)) {
        *step = static_cast<std::uint32_t>(4 + j);
        return std::nullopt;
      }
      bits = static_cast<std::uint8_t>(bits << 1 | (p[2 * j + 1] < p[2 * j] ? 1 : 0));
    }
    if (digits.n + 1 > o.max) {
      *step = 12;
      return result::kDoesNotFit;
    }
    // Backwards the pairs come as (space, bar) from the last bit: complemented, in reverse order.
    std::uint8_t value = bits;
    if (reverse) {
      value = 0;
      for (int j = 0; j < 4; ++j) value = static_cast<std::uint8_t>(value | (((bits >> j) & 1) ^ 1) << (3 - j));
    }
    if (value > 9 || digits.n == kMostDigits) {
      *step = 13;
      return std::nullopt;
    }
    digits.v[digits.n++] = value;
    p += 8;
  }
  if (digits.n == 0) {
    *step = 14;
    return 0;
  }
  if (!spaces.QuietFits(d, start)) {
    *step = 1;
    return std::nullopt;
  }
  if (digits.n < o.min) {
    *step = 15;
    return result::kDoesNotFit;
  }
  if (reverse) std::reverse(digits.v.begin(), digits.v.begin() + static_cast<std::ptrdiff_t>(digits.n));
  if (const std::uint32_t r = CheckAndRemove(o, digits, step)) return r;
  if (digits.n == 0) {
    *step = 20;
    return result::kDoesNotFit;
  }
  return Finish(d, digits, p, end, out);
}

// ClassifyMsiDigit: eight elements in reading order against thresholds from the digit's
// module (a twelfth of its width); a bit is 1 when its bar is wide and its space narrow.
std::uint8_t ClassifyMsiDigit(const Element* e, Ratios r, std::uint32_t* tb, std::uint32_t* ts) {
  std::uint64_t sum = 0;
  for (int i = 0; i < 8; ++i) sum += e[i];
  const std::uint64_t m = sum / 12;
  *tb = static_cast<std::uint32_t>(m * r.bar / 10);
  *ts = static_cast<std::uint32_t>(m * r.space / 10);
  std::uint8_t value = 0;
  for (int j = 0; j < 4; ++j) value = static_cast<std::uint8_t>(value << 1 | (e[2 * j] >= *tb && e[2 * j + 1] < *ts ? 1 : 0));
  return value;
}

std::uint32_t SecondReading(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  const LzrCodeOption& o = d.options->Code(Symbology::Msi);
  const Ratios ratios = kMsiRatioTable[std::min<std::size_t>(d.learning.params[param::kThresholdRow], 7)];
  const std::uint64_t k = d.Tolerance(10, kDefaultQuietFactor);
  if (!Has(start, end, 2) || !LeadingQuietFits(d, start) || !OneNarrowOneWide(start)) return 0;
  bool reverse = false;
  if (start[0] < start[1]) {
    if (start[1] < start[2]) return 0;
    reverse = true;
  }
  const Element* p = start + (reverse ? 3 : 2);
  Digits digits;
  WorstGrade grades;
  std::uint64_t previous = ReferencePair(start, reverse);
  WidestSpace spaces;
  spaces.Add(start[1]);
  std::size_t pairs = 0;
  // The second set's pair test, from the third pair of the symbol on: within a quarter; the
  // first pair as the main set's against the start.
  const auto pairOk = [&](const Element* pair) {
    const std::uint64_t total = std::uint64_t{pair[0]} + pair[1];
    const bool follows = pairs == 0   ? PairFollows(previous, total)
                         : pairs == 1 ? true
                                      : previous - previous / 4 < total && total < previous + previous / 4;
    ++pairs;
    const bool ok = follows && OneNarrowOneWide(pair);
    previous = total;
    spaces.Add(reverse ? pair[0] : pair[1]);
    return ok;
  };
  for (;;) {
    if (!Has(p, end, reverse ? 2 : 3) || !pairOk(p)) return 0;
    const bool ends = reverse ? p[0] <= p[1] && p[2] > std::min<std::uint64_t>(3ull * p[1] + p[0], k * p[1])
                              : p[0] <= p[1] && p[2] <= p[1] &&
                                    p[3] > std::min<std::uint64_t>(3ull * p[2] + p[1], k * p[2]) && WiderThanStopBit(p);
    if (ends) break;
    if (!Has(p, end, 7)) return 0;
    for (int j = 1; j < 4; ++j) {
      if (!pairOk(p + 2 * j)) return 0;
    }
    std::array<Element, 8> e{};
    std::copy_n(p, 8, e.begin());
    if (reverse) std::reverse(e.begin(), e.end());
    std::uint32_t tb = 0;
    std::uint32_t ts = 0;
    const std::uint8_t value = ClassifyMsiDigit(e.data(), ratios, &tb, &ts);
    if (value > 9) return 0;
    grades.Add(GradeMsiDigit(e.data(), tb, ts));
    digits.v[digits.n++] = value;
    if (digits.n == kSecondSetDigits) return 0;
    p += 8;
  }
  if (digits.n == 0 || !spaces.QuietFits(d, start)) return 0;
  if (digits.n < o.min || digits.n > o.max) return result::kDoesNotFit;
  if (digits.n < kFewestSecondSetDigits) return 0;
  if (reverse) std::reverse(digits.v.begin(), digits.v.begin() + static_cast<std::ptrdiff_t>(digits.n));
  std::uint32_t step = 0;
  if (const std::uint32_t r = CheckAndRemove(o, digits, &step)) return r;
  if (digits.n == 0 || !grades.Meets(d.requiredRank)) return 0;
  return Finish(d, digits, p, end, out);
}

}  // namespace

std::uint32_t DecodeMsi(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  d.log.Append(kLogEntry);
  std::uint32_t step = 1;
  std::optional<std::uint32_t> r = 0;
  if (!Has(start, end, 2) || !LeadingQuietFits(d, start)) {
    r = 0;
  } else if (start[0] >= start[1]) {
    if (OneNarrowOneWide(start)) r = MainReading(d, start, end, false, out, &step);
    else r = std::nullopt;
    // A forward reading that fails is tried again in reverse from the fourth element.
    if (!r) r = MainReading(d, start, end, true, out, &step);
  } else if (start[1] >= start[2] && OneNarrowOneWide(start)) {
    r = MainReading(d, start, end, true, out, &step);
  }
  const std::uint32_t result = r.value_or(0);
  d.log.Append(kLogStep, result == kRead ? *out.length : 0, result == kRead ? kRead : 0, result == kRead ? 0 : step);
  return result;
}

std::uint32_t DecodeMsiSecond(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  return SecondReading(d, start, end, out);
}

char GradeMsiDigit(const Element* e, std::uint32_t tb, std::uint32_t ts) {
  WidthSplit bars;
  WidthSplit spaces;
  for (int i = 0; i < 8; ++i) {
    if (i % 2 == 0) bars.Add(e[i], e[i] > tb);
    else spaces.Add(e[i], e[i] > ts);
  }
  std::uint32_t ratio = 100;
  const auto take = [&](std::optional<std::uint32_t> r) {
    if (r) ratio = std::min(ratio, *r);
    return r.has_value();
  };
  // Bars: all four narrow, or some of each colour; spaces: all four wide, or some of each.
  if (bars.Wide() == 0) {
    if (!take(bars.NarrowRatio(tb))) return 'Z';
  } else if (bars.Wide() == 4 || !take(bars.NarrowRatio(tb)) || !take(bars.WideRatio(tb))) {
    return 'Z';
  }
  if (spaces.Narrow() == 0) {
    if (!take(spaces.WideRatio(ts))) return 'Z';
  } else if (spaces.Narrow() == 4 || !take(spaces.NarrowRatio(ts)) || !take(spaces.WideRatio(ts))) {
    return 'Z';
  }
  return GradeLetter(ratio);
}

}  // namespace kiv::lzr::linear
