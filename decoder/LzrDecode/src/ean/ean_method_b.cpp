// EAN-13 and EAN-8, method B: every character classified six ways (two orders of
// classification times three spread corrections) into six tracks; the first track that forms a
// valid symbol wins. A character whose width differs from the one before by an eighth or more
// ends the attempt, as in method A: without that test the tracks took junk beside a symbol (an
// add-on read from the other side) for EAN-13 characters.
#include "decoder.h"
#include "ean_upc_reader.h"

namespace kiv::lzr::ean {
namespace {

constexpr std::uint32_t kLogEntry = 55;
constexpr std::uint32_t kLogExit = 56;
constexpr int kTracks = 6;

struct Track {
  bool dead = false;
  std::uint8_t digits[12]{};
  std::uint8_t kinds[12]{};  // 1 odd, 2 even
};

// Classifies one pair of a character first (bars when barsFirst) against the character module,
// then the other pair against its own module; writes four module counts.
bool Classify(const Element* w, std::int8_t spreadClass, bool leftHalf, bool barsFirst, std::uint32_t counts[4]) {
  const std::uint64_t m = kExact * CharacterWidth(w) / 7;
  const std::int64_t o = SpreadOffset(spreadClass, m);
  // Bars are elements 1 and 3 of a left-half character, 0 and 2 of a right-half one.
  const int barIndex = leftHalf ? 1 : 0;
  const int spaceIndex = 1 - barIndex;
  const int firstPair = barsFirst ? barIndex : spaceIndex;
  const int secondPair = barsFirst ? spaceIndex : barIndex;
  const auto shift = [&](bool bars) { return bars ? o : -o; };  // bars up by o, spaces down
  const std::int64_t t1 = static_cast<std::int64_t>(m + (m >> 1)) + shift(barsFirst);
  std::uint32_t used = 0;
  for (int i = firstPair; i < 4; i += 2) {
    counts[i] = CountModules(Exact(w[i]), t1, m);
    if (counts[i] == 0) return false;
    used += counts[i];
  }
  if (used >= 7) return false;
  const std::uint32_t rest = 7 - used;
  const std::uint64_t m2 = (Exact(w[secondPair]) + Exact(w[secondPair + 2])) / rest;
  const std::int64_t u1 = static_cast<std::int64_t>(m2 + (m2 >> 1)) + shift(!barsFirst);
  for (int i = secondPair; i < 4; i += 2) {
    counts[i] = CountModules(Exact(w[i]), u1, m2);
    if (counts[i] == 0) return false;
  }
  return true;
}

// The digit and its kind (1 odd, 2 even, 0 none) of four module counts.
std::uint8_t PatternDigit(const std::uint32_t counts[4], bool leftHalf, std::uint8_t* digit) {
  std::uint32_t p = 0;
  for (int i = leftHalf ? 1 : 0; i < 4; ++i) {
    const bool bar = (i % 2 == 1) == leftHalf;
    p <<= counts[i];
    if (bar) p |= (1u << counts[i]) - 1;
  }
  std::uint8_t odd = 0;
  if (!LookUpDigit(p, digit, &odd)) return 0;
  return odd ? 1 : 2;
}

}  // namespace

std::int32_t EanDecodeB(Decoder& d, const Context& c) {
  EanState& s = d.ean;
  const int kind = s.kind;
  const bool ean13 = kind == kEan13;
  const int perHalf = ean13 ? 6 : 4;
  const Element* e = c.start;
  d.log.Append(kLogEntry);
  s.position = c.start;
  s.reversed = 0;
  s.previousWidth = 0;
  const auto exit = [&](std::uint32_t step, std::int32_t r) {
    d.log.Append(kLogExit, static_cast<std::uint32_t>(r), 0, step);
    return r;
  };
  const int centreBar = ean13 ? 28 : 20;
  const int endBar = ean13 ? 56 : 40;
  if (PairFails(e[centreBar], e[centreBar + 2]) || PairFails(e[endBar], e[endBar + 2])) return exit(1, kNotHere);
  const std::uint32_t k = d.Tolerance(tolerance::kEanQuietZone, 5);
  if (!EanQuietZonesPass(d, c, kind, k, 5)) return exit(2, kNotHere);

  const std::int8_t centre = SpreadClass(e[centreBar + 1], e[centreBar + 2]);
  const std::int8_t startGuard = SpreadClass(e[1], e[2]);
  const std::int8_t classes[kTracks] = {0, 0, centre, centre, startGuard, startGuard};
  Track tracks[kTracks];
  const Element* p = e + 3;
  for (int ch = 0; ch < 2 * perHalf; ++ch, p += 4) {
    if (ch == perHalf) p += 5;  // the centre guard
    const bool left = ch < perHalf;
    const std::uint64_t width = CharacterWidth(p);
    if (s.previousWidth != 0 && !WidthConsistent(s.previousWidth, width)) {
      s.previousWidth = 0;
      return exit(11, kNotHere);
    }
    s.previousWidth = width;
    for (int t = 0; t < kTracks; ++t) {
      Track& track = tracks[t];
      if (track.dead) continue;
      std::uint32_t counts[4];
      std::uint8_t digit = 0;
      const bool barsFirst = t % 2 == 1;
      std::uint8_t digitKind = Classify(p, classes[t], left, barsFirst, counts) ? PatternDigit(counts, left, &digit) : 0;
      if (digitKind != 0 && !DigitEdgesAgreeAt(p, left, digit, digitKind == 1)) digitKind = 0;
      if (digitKind == 0) {
        track.dead = true;
        continue;
      }
      track.digits[ch] = digit;
      track.kinds[ch] = digitKind;
    }
  }

  bool checkFailed = false;
  for (int t = 0; t < kTracks; ++t) {
    Track& track = tracks[t];
    if (track.dead) continue;
    s.leftParity = 0;
    s.rightParity = 0;
    for (int i = 0; i < perHalf; ++i) {
      s.leftDigits[i] = track.digits[i];
      s.rightDigits[i] = track.digits[perHalf + i];
      s.leftParity = static_cast<std::uint8_t>((s.leftParity << 1) | (track.kinds[i] == 1));
      s.rightParity = static_cast<std::uint8_t>((s.rightParity << 1) | (track.kinds[perHalf + i] == 1));
    }
    if (!AssembleEan(s, kind)) continue;
    if (EanCheckWanted(d.options) && !(ean13 ? Ean13CheckOk(s.read.digits.data()) : Ean8CheckOk(s.read.digits.data()))) {
      track.dead = true;
      checkFailed = true;
      continue;
    }
    s.read.code = EanResultCode(s.read.digits.data(), s.read.count);
    s.addonAnchor = e + endBar + 2;
    s.previousWidth = 0;
    return exit(0, kRead);
  }
  s.previousWidth = 0;
  return checkFailed ? exit(9, kCheckWrong) : exit(10, kNotHere);
}

}  // namespace kiv::lzr::ean
