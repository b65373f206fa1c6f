// The second-set EAN/UPC decoders that learning runs: the same symbols as the main set, with
// tests switched and tuned by the learning parameters, and every character graded.
#include <algorithm>

#include "decoder.h"
#include "ean_addon_common.h"
#include "ean_grading.h"
#include "ean_upc_reader.h"

namespace kiv::lzr::ean {
namespace {

std::uint32_t Param(const Decoder& d, std::size_t p) { return d.learning.params[p]; }

// x against y: outside (3/5, 5/3) of y fails.
bool GuardRatioFails(std::uint64_t x, std::uint64_t y) { return 5 * x < 3 * y || 3 * x > 5 * y; }

ThresholdFactors Factors(const Decoder& d) {
  return kThresholdFactorTable[std::min<std::size_t>(Param(d, param::kThresholdRow), kThresholdFactorTable.size() - 1)];
}

// Classifies one character given in canonical order (space, bar, space, bar) by parameters 4
// and 6, grading it; false when it gives no digit or its edge distances disagree with it.
bool ReadCharacter(const Decoder& d, std::int8_t spreadClass, const Element (&w)[4], Grades& grades,
                   std::uint8_t* digit, std::uint8_t* odd) {
  Thresholds t;
  const std::uint32_t pattern = Param(d, param::kClassifyOrder) == 0
                                    ? ModuleCountsSpacesFirst2(w, Factors(d), spreadClass, &t)
                                    : ModuleCountsBarsFirst2(w, Factors(d), spreadClass, &t);
  if (pattern == 0 || !LookUpDigit(pattern, digit, odd) || !DigitEdgesAgree(w, *digit, *odd)) return false;
  grades.Add(CharacterGrade(w, t));
  return true;
}

// The four elements of a character at p in canonical order.
void Canonical(const Element* p, bool barFirst, Element (&w)[4]) {
  for (int i = 0; i < 4; ++i) w[i] = barFirst ? p[3 - i] : p[i];
}

// The previous-width test of parameter 9 with width sum s; false when it fails.
bool WidthTestPasses(const Decoder& d, EanState& s, std::uint64_t sum) {
  if (Param(d, param::kWidthTest) != 1) return true;
  if (s.previousWidth != 0 && !WidthConsistent(s.previousWidth, sum)) return false;
  s.previousWidth = sum;
  return true;
}

// Reference and bar of the spread class by parameter 5: the start guard (average or space),
// or the centre guard (EAN) / end guard (UPC-E) at element centreSpace; both doubled, so that
// the average is whole.
void SpreadSource(const Decoder& d, const Element* e, int centreSpace, std::uint64_t* r, std::uint64_t* b) {
  switch (Param(d, param::kSpreadSource)) {
    case 1:
    case 4:
      *r = 2 * std::uint64_t{e[centreSpace]};
      *b = 2 * std::uint64_t{e[centreSpace + 1]};
      return;
    case 2:
    case 5:
      *r = 2 * std::uint64_t{e[1]};
      *b = 2 * std::uint64_t{e[2]};
      return;
    default:
      *r = std::uint64_t{e[1]} + e[2];
      *b = 2 * std::uint64_t{e[2]};
      return;
  }
}

// Reads the add-on digits from anchor a onwards; kRead with digits and count.
std::int32_t EanAddonDigits2(Decoder& d, const Element* a, const Element* end, std::uint8_t* digits, int* count) {
  EanState& s = d.ean;
  d.addonRoom = static_cast<std::int32_t>(end - a);
  if (d.addonRoom < 14) return kNotHere;
  const std::ptrdiff_t room = end - a - 1;  // positions after the anchor
  const std::uint32_t k = d.Tolerance(tolerance::kAddonGap, 4);
  if (!AddonGapFits(a[1], a[0], a[-1], k)) return kNotHere;
  if (PairFails(std::uint64_t{a[2]} + a[3], a[4])) return kNotHere;
  if (Param(d, param::kSpreadSource) < 3)
    s.spreadClass = SpreadClass(std::uint64_t{a[4]} + 2 * std::uint64_t{a[3]}, 2 * std::uint64_t{a[4]});
  s.previousWidth = 0;
  std::uint8_t parity = 0;
  Grades grades;
  int n = 0;
  for (std::ptrdiff_t pos = 5;; pos += 6) {
    if (pos + 3 > room) return kNotHere;
    const Element* p = a + pos;
    const std::uint64_t sum = CharacterWidth(p);
    if (!WidthTestPasses(d, s, sum)) return kNotHere;
    s.module = kExact * sum / 7;
    s.previousWidth = sum;
    Element w[4];
    Canonical(p, false, w);
    std::uint8_t odd = 0;
    if (!ReadCharacter(d, s.spreadClass, w, grades, &digits[n], &odd)) return kNotHere;
    ++n;
    parity = static_cast<std::uint8_t>((parity << 1) | odd);
    if (n == 5) break;
    const std::ptrdiff_t after = pos + 4;
    if (n == 2 && (after > room || Exact(a[after]) > 5 * s.module)) break;
    if (after + 1 > room) return kNotHere;
    if (Param(d, param::kGuardTests) == 1 && !AddonSeparatorFits(a[after], a[after + 1])) return kNotHere;
  }
  if (!AddonParityMatches(digits, n, parity)) return kCheckWrong;
  *count = n;
  return grades.Meet(d.requiredRank) ? kRead : kNotHere;
}

// Every guard element of a UPC-E read (the three of the start guard, the six of the end guard)
// is one module wide: at most two modules of the characters' 42 pass. Learning may switch the
// guards' ratio tests off and start two elements after a margin; without this bound a reading
// that begins inside a damaged symbol's end guard takes the quiet zone and what lies beyond it
// for the other guard, and one such reading in ten has digits whose parity fits.
bool UpcEGuardsNarrow(const Element* e, bool reversed) {
  const int firstCharacter = reversed ? 6 : 3;
  std::uint64_t characters = 0;
  for (int i = firstCharacter; i < firstCharacter + 24; ++i) characters += e[i];
  for (int i = 0; i < 33; ++i) {
    const bool guard = i < firstCharacter || i >= firstCharacter + 24;
    if (guard && 42 * std::uint64_t{e[i]} > 2 * characters) return false;
  }
  return true;
}

}  // namespace

std::int32_t EanDecode2(Decoder& d, const Context& c) {
  EanState& s = d.ean;
  const int kind = s.kind;
  const bool ean13 = kind == kEan13;
  const int perHalf = ean13 ? 6 : 4;
  const int centreBar = ean13 ? 28 : 20;
  const int endBar = ean13 ? 56 : 40;
  const Element* e = c.start;
  if (Param(d, param::kGuardTests) == 1 &&
      (GuardRatioFails(e[centreBar], e[centreBar + 2]) || GuardRatioFails(e[endBar], e[endBar + 2])))
    return kNotHere;
  const std::uint32_t k = d.Tolerance(tolerance::kEanQuietZone, 5);
  if (!EanQuietZonesPass(d, c, kind, k, k)) return kNotHere;
  std::uint64_t r = 0;
  std::uint64_t b = 0;
  SpreadSource(d, e, centreBar + 1, &r, &b);
  s.spreadClass = 11 * r < 8 * b ? 2 : 1;  // two levels only: above r + r/4 + r/8 or not

  Grades grades;
  s.leftParity = 0;
  s.rightParity = 0;
  const Element* p = e + 3;
  for (int ch = 0; ch < 2 * perHalf; ++ch, p += 4) {
    if (ch == perHalf) p += 5;  // the centre guard
    const bool left = ch < perHalf;
    s.position = p;
    if (!WidthTestPasses(d, s, CharacterWidth(p))) return kNotHere;
    Element w[4];
    Canonical(p, !left, w);
    std::uint8_t digit = 0;
    std::uint8_t odd = 0;
    if (!ReadCharacter(d, s.spreadClass, w, grades, &digit, &odd)) return kNotHere;
    const int i = left ? ch : ch - perHalf;
    (left ? s.leftDigits : s.rightDigits)[i] = digit;
    auto& parity = left ? s.leftParity : s.rightParity;
    parity = static_cast<std::uint8_t>((parity << 1) | odd);
  }
  if (!AssembleEan(s, kind)) return kNotHere;
  if (EanCheckWanted(d.options) && !(ean13 ? Ean13CheckOk(s.read.digits.data()) : Ean8CheckOk(s.read.digits.data())))
    return kCheckWrong;
  s.read.code = EanResultCode(s.read.digits.data(), s.read.count);
  s.addonAnchor = e + endBar + 2;
  return grades.Meet(d.requiredRank) ? kRead : kNotHere;
}

std::int32_t UpcEDecode2(Decoder& d, const Context& c) {
  EanState& s = d.ean;
  const Element* e = c.start;
  const bool guardTests = Param(d, param::kGuardTests) == 1;
  if (guardTests && (GuardRatioFails(e[0], e[2]) || GuardRatioFails(e[30], e[32]))) return kNotHere;
  const std::uint32_t k = d.Tolerance(tolerance::kUpcEQuietZone, 6);
  if (!UpcETrailingQuietFits(c, k)) return kNotHere;
  const auto between = [](std::uint64_t x, std::uint64_t y) { return 3 * y < 5 * x && 3 * x < 5 * y; };
  const bool forwardFirst =
      !guardTests || (between(e[27], e[29]) && between(e[28], e[30]) && between(e[29], e[31]));
  std::uint64_t r = 0;
  std::uint64_t b = 0;
  SpreadSource(d, e, 29, &r, &b);
  s.spreadClass = SpreadClass(r, b);

  Grades grades;
  std::uint8_t parity = 0;
  bool classified = false;
  for (int attempt = 0; attempt < 2 && !classified; ++attempt) {
    const bool forward = attempt == 0 ? forwardFirst : !forwardFirst;
    if (attempt == 1 && !forwardFirst) break;  // a reverse first direction has no second
    if (!forward && guardTests && (GuardRatioFails(e[1], e[3]) || GuardRatioFails(e[2], e[4]) || GuardRatioFails(e[3], e[5])))
      return kNotHere;
    s.reversed = forward ? 0 : 1;
    s.previousWidth = 0;
    grades.Clear();
    parity = 0;
    classified = true;
    for (int i = 0; i < 6 && classified; ++i) {
      const Element* p = e + (forward ? 3 : 6) + 4 * i;
      s.position = p;
      Element w[4];
      Canonical(p, !forward, w);
      std::uint8_t odd = 0;
      classified = WidthTestPasses(d, s, CharacterWidth(p)) && ReadCharacter(d, s.spreadClass, w, grades, &s.leftDigits[i], &odd);
      parity = static_cast<std::uint8_t>((parity << 1) | odd);
    }
  }
  if (!classified) return kNotHere;
  const bool reversed = s.reversed != 0;
  if (!UpcEGuardsNarrow(e, reversed)) return kNotHere;
  const std::size_t limit = reversed ? kUpcECheckTableReversed.size() : kUpcECheckTable.size();
  if (parity >= limit) return kNotHere;
  const std::uint8_t check = reversed ? kUpcECheckTableReversed[parity] : kUpcECheckTable[parity];
  if (check == kNoDigit) return kNotHere;
  if (reversed) std::reverse(s.leftDigits.begin(), s.leftDigits.end());
  if (UpcECheckWanted(d.options) && !UpcECheckOk(s.leftDigits.data(), check)) return kCheckWrong;
  SetUpcERead(s, check);
  s.addonAnchor = e + 32;
  return grades.Meet(d.requiredRank) ? kRead : kNotHere;
}

std::int32_t EanAddonDecode2(Decoder& d, const Context& c) {
  EanState& s = d.ean;
  const Element* anchor = s.addonAnchor;
  const Element* end = c.end;
  if (s.reversed != 0) {
    // Copy the elements before the symbol, anchor first, so the add-on reads forward.
    const auto before = std::min<std::ptrdiff_t>(anchor - d.scanStart, static_cast<std::ptrdiff_t>(d.reversedCopy.size()));
    for (std::ptrdiff_t i = 0; i < before; ++i) d.reversedCopy[static_cast<std::size_t>(i)] = anchor[-i];
    const int anchorIndex = s.read.count == 8 && s.read.code == 7 ? 32 : s.read.count == 8 ? 42 : 58;
    if (before <= anchorIndex) {
      d.addonRoom = static_cast<std::int32_t>(before - anchorIndex);
      return kNotHere;
    }
    anchor = d.reversedCopy.data() + anchorIndex;
    end = d.reversedCopy.data() + before;
  }
  std::uint8_t digits[5] = {};
  int count = 0;
  const std::int32_t r = EanAddonDigits2(d, anchor, end, digits, &count);
  if (r != kRead) return r;
  AppendAddon(s, digits, count);
  return kRead;
}

}  // namespace kiv::lzr::ean
