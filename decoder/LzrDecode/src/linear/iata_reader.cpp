// IATA 2 of 5. The main set finds each bar's width relative to the bar before it (narrower,
// same or wider); the second set classifies the bars against a threshold with learning's
// ratio and grades them. A character is ten elements: five bars and the narrow space after
// each; only the bars carry data.
#include "iata_reader.h"

#include <algorithm>
#include <array>

#include "decoder.h"
#include "learning.h"
#include "linear_common.h"
#include "two_of_five.h"

namespace kiv::lzr::linear {
namespace {

constexpr std::uint32_t kLogEntry = 21;
constexpr std::uint32_t kLogStep = 22;
constexpr std::uint32_t kLogSecondCheck = 90;
constexpr std::uint16_t kRead = 16;
constexpr std::uint32_t kDefaultQuietFactor = 3;
constexpr std::size_t kMostDigits = 128;  // more than a scan of 1024 elements can hold
constexpr std::size_t kSecondSetDigits = 120;

// Learning parameter 4 picks the ratio; tenths of a seventh of the five bars.
constexpr std::array<std::uint32_t, 8> kIataRatioTable{15, 16, 14, 17, 13, 18, 12, 19};

struct Digits {
  std::array<std::uint8_t, kMostDigits> v{};  // 0-9
  std::size_t n = 0;
};

// The digits as one decimal number, modulo 7.
std::uint32_t Mod7(const std::uint8_t* digits, std::size_t n) {
  std::uint32_t r = 0;
  for (std::size_t i = 0; i < n; ++i) r = (r * 10 + digits[i]) % 7;
  return r;
}

// The length rule and check of IATA_CHKD (the check digit is the last), then the removal of the
// last digit under IATA_CHKCH 0; 0 when the read goes on, else the result.
std::uint32_t CheckAndRemove(const LzrCodeOption& o, Digits& digits, const ReadBuffer& out, std::uint32_t* step) {
  const std::size_t n = digits.n;
  const std::uint8_t check = digits.v[n - 1];
  const auto lengthWithin = [&](std::size_t lo, std::size_t hi, std::uint32_t failStep) {
    if (n >= lo && n <= hi) return true;
    *step = failStep;
    return false;
  };
  switch (o.chkd) {
    case 0:
      if (!lengthWithin(1, 98, 10)) return result::kDoesNotFit;
      break;
    case 1:
      if (!lengthWithin(2, 98, 11)) return result::kDoesNotFit;
      if (Mod7(digits.v.data(), n - 1) != check) {
        *step = 14;
        return result::kCheckFailed;
      }
      break;
    case 2:
    case 3: {
      if (!lengthWithin(15, 17, o.chkd == 2 ? 12 : 13)) return result::kDoesNotFit;
      // The ten digits before the check digit; mode 2 puts the first n - 14 digits in front.
      std::array<std::uint8_t, 13> number{};
      std::size_t k = 0;
      if (o.chkd == 2) k = static_cast<std::size_t>(std::copy_n(digits.v.begin(), n - 14, number.begin()) - number.begin());
      std::copy_n(digits.v.begin() + static_cast<std::ptrdiff_t>(n - 11), 10, number.begin() + static_cast<std::ptrdiff_t>(k));
      if (Mod7(number.data(), k + 10) != check) {
        *step = 14;
        return result::kCheckFailed;
      }
      break;
    }
    case 4:
      // A check digit alone carries no data (a single 0 passes).
      if (!lengthWithin(2, kMostDigits, 9)) return result::kDoesNotFit;
      if (!Mod10Weight3Passes(digits.v.data(), n)) {
        std::fill_n(out.data, std::min(n, out.capacity), std::uint8_t{0});
        *step = 16;
        return result::kCheckFailed;
      }
      break;
    default: break;
  }
  if (o.chkch == 0 && --digits.n == 0) {
    *step = 15;
    return result::kDoesNotFit;
  }
  return 0;
}

std::uint32_t Finish(Decoder& d, const Digits& digits, const Element* p, const Element* end, const ReadBuffer& out) {
  std::array<std::uint8_t, kMostDigits> text{};
  for (std::size_t i = 0; i < digits.n; ++i) text[i] = static_cast<std::uint8_t>('0' + digits.v[i]);
  if (!WriteText(out, text.data(), digits.n)) return result::kDoesNotFit;
  d.symbolEnd = At(p, end, 3);  // the element after the last bar
  d.scanEnd = end;
  return kRead;
}

bool Same(Element a, Element b) { return WidthRelation(a, b) == Relation::kSame; }

// The quiet zone before a reading is wider than the bar and space after it (the start's or,
// backwards, the stop's narrow bar and the space after it), which no space inside a symbol
// reaches. The frame's margin test alone, at learning's lower ratios on bars thinned by its
// adjustments, passed a space between two characters, and a reading from there took a
// character that begins with two narrow bars for the start: the rest of the symbol, whose
// modulo-10 check holds one time in ten.
bool LeadingQuietFits(const Decoder& d, const Element* s) {
  return s == d.scanStart || s[-1] > std::uint64_t{s[0]} + s[1];
}

std::uint32_t MainReading(Decoder& d, const Element* s, const Element* end, const ReadBuffer& out, std::uint32_t* step) {
  const LzrCodeOption& o = d.options->Code(Symbology::Iata2of5);
  const std::uint64_t k = d.Tolerance(11, kDefaultQuietFactor);
  if (!Has(s, end, 6) || !LeadingQuietFits(d, s)) {
    *step = 1;
    return 0;
  }
  // The start's two narrow bars forwards, the stop's narrow and wide bar backwards; the first
  // bar may be printed wide.
  const Relation r1 = WidthRelation(s[0], s[1]);
  const Relation r2 = WidthRelation(s[1], s[2]);
  if (r1 == Relation::kWider || r2 == Relation::kNarrower) {
    *step = 1;
    return 0;
  }
  const bool reverse = r2 == Relation::kWider;
  Digits digits;
  const Element* p = s + 4;
  for (;;) {
    const Relation e1 = WidthRelation(p[0], p[1]);
    const bool endPattern = reverse ? e1 == Relation::kSame && Same(p[1], p[2])
                                    : e1 == Relation::kNarrower && Same(p[1], p[2]);
    if (endPattern && Has(p, end, 3) && p[3] > k * p[2]) break;
    if (!Has(p, end, 9)) {
      *step = 3;
      return 0;
    }
    if (!Same(p[1], p[3]) || !Same(p[3], p[5]) || !Same(p[5], p[7])) {
      *step = 4;
      return 0;
    }
    if (digits.n + 1 > o.max) {
      *step = 5;
      return result::kDoesNotFit;
    }
    const std::uint8_t digit = TwoOfFiveByRelations(p, reverse);
    if (digit == kNoDigit || digits.n == kMostDigits) {
      *step = reverse ? 6 : 7;
      return 0;
    }
    digits.v[digits.n++] = digit;
    p += 10;
    if (!Has(p, end, 2)) {
      *step = 2;
      return 0;
    }
  }
  if (digits.n == 0) {
    *step = 8;
    return 0;
  }
  if (digits.n < o.min) {
    *step = 9;
    return result::kDoesNotFit;
  }
  if (reverse) std::reverse(digits.v.begin(), digits.v.begin() + static_cast<std::ptrdiff_t>(digits.n));
  if (const std::uint32_t r = CheckAndRemove(o, digits, out, step)) return r;
  return Finish(d, digits, p, end, out);
}

// f(x): five eighths of x, the tolerance of the second set's width comparisons.
std::uint64_t F(std::uint64_t x) { return x / 8 + x / 2; }
bool Similar(std::uint64_t y, std::uint64_t x) { return F(x) < y && y < x + F(x); }
bool Within(std::uint64_t y, std::uint64_t x) { return F(x) <= y && y <= x + F(x); }

// With learning's space test off, a character's four spaces are still all narrow: the widest
// below twice the narrowest. An interleaved 2 of 5 character's spaces carry a digit of their
// own, two of five wide, and its bars alone read as IATA characters with the test off, the
// symbol as an IATA symbol of every other digit.
bool SpacesAlike(const Element* p) {
  const auto [narrowest, widest] = std::minmax({p[1], p[3], p[5], p[7]});
  return widest < 2 * std::uint64_t{narrowest};
}

std::uint32_t SecondReading(Decoder& d, const Element* s, const Element* end, const ReadBuffer& out) {
  const LzrCodeOption& o = d.options->Code(Symbology::Iata2of5);
  const LearnParamSet& params = d.learning.params;
  const std::uint64_t ratio = kIataRatioTable[std::min<std::size_t>(params[param::kThresholdRow], 7)];
  const bool spaceTest = params[param::kGapTests] == 1;
  const std::uint64_t k = d.Tolerance(11, kDefaultQuietFactor);
  if (!Has(s, end, 6) || !LeadingQuietFits(d, s) || s[1] >= s[0] + F(s[0])) return 0;
  bool reverse = false;
  if (!Similar(s[2], s[1])) {
    if (s[2] <= s[1] + F(s[1])) return 0;
    reverse = true;
  }
  Digits digits;
  WorstGrade grades;
  const Element* p = s + 4;
  for (;;) {
    if (Has(p, end, 3) && p[3] > k * p[2]) {
      const bool endPattern = reverse ? Similar(p[1], p[0]) && Similar(p[2], p[1]) : p[1] < F(p[0]) && Similar(p[2], p[1]);
      if (endPattern) break;
    }
    if (!Has(p, end, 9)) return 0;
    if (spaceTest && (!Within(p[3], p[1]) || !Within(p[5], p[3]) || !Within(p[7], p[5]))) return 0;
    if (!spaceTest && !SpacesAlike(p)) return 0;
    if (digits.n == kSecondSetDigits) return 0;
    // ClassifyIataChar: the bars in reading order against a threshold from their sum.
    std::array<Element, 9> e{};
    std::copy_n(p, 9, e.begin());
    if (reverse) std::reverse(e.begin(), e.end());
    const std::uint64_t bars = std::uint64_t{e[0]} + e[2] + e[4] + e[6] + e[8];
    const auto t = static_cast<std::uint32_t>(bars / 7 * ratio / 10);
    std::uint8_t flags = 0;
    for (int i = 0; i < 5; ++i) flags = static_cast<std::uint8_t>(flags << 1 | (e[2 * i] >= t ? 1 : 0));
    const std::uint8_t digit = TwoOfFiveByFlags(flags, false);
    if (digit == kNoDigit) return 0;
    grades.Add(GradeTwoOfFive(e.data(), 2, t));
    digits.v[digits.n++] = digit;
    p += 10;
    if (!Has(p, end, 2)) return 0;
  }
  if (digits.n == 0) return 0;
  if (digits.n < o.min || digits.n > o.max) return result::kDoesNotFit;
  if (reverse) std::reverse(digits.v.begin(), digits.v.begin() + static_cast<std::ptrdiff_t>(digits.n));
  std::uint32_t step = 0;
  const std::size_t length = digits.n;
  if (const std::uint32_t r = CheckAndRemove(o, digits, out, &step)) {
    if (step == 16) d.log.Append(kLogSecondCheck, reverse ? 1 : 0, static_cast<std::uint32_t>(length), 14);
    return r;
  }
  if (!grades.Meets(d.requiredRank)) return 0;
  return Finish(d, digits, p, end, out);
}

}  // namespace

std::uint32_t DecodeIata(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  d.log.Append(kLogEntry);
  std::uint32_t step = 0;
  const std::uint32_t r = MainReading(d, start, end, out, &step);
  d.log.Append(kLogStep, r == kRead ? *out.length : 0, r == kRead ? kRead : 0, r == kRead ? 0 : step);
  return r;
}

std::uint32_t DecodeIataSecond(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  return SecondReading(d, start, end, out);
}

}  // namespace kiv::lzr::linear
