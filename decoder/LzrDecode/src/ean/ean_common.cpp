#include "ean_common.h"

#include "lzr/lzr_options.h"

namespace kiv::lzr::ean {

std::int8_t SpreadClass(std::uint64_t r, std::uint64_t b) {
  // Limits r - r/8 - r/4, r - r/8, r + r/8, r + r/8 + r/4, compared in eighths.
  if (8 * b <= 5 * r) return -2;
  if (8 * b <= 7 * r) return -1;
  if (8 * b <= 9 * r) return 0;
  if (8 * b <= 11 * r) return 1;
  return 2;
}

std::int64_t SpreadOffset(std::int8_t spreadClass, std::uint64_t module) {
  const auto m = static_cast<std::int64_t>(module);
  switch (spreadClass) {
    case -2: return -(m >> 1);
    case -1: return -(m >> 2);
    case 1: return m >> 2;
    case 2: return m >> 1;
    default: return 0;
  }
}

bool PairFails(std::uint64_t x, std::uint64_t y) {
  const std::uint64_t difference = x > y ? x - y : y - x;
  return 4 * difference >= x + y;
}

bool WidthConsistent(std::uint64_t p, std::uint64_t s) {
  const std::uint64_t difference = s > p ? s - p : p - s;
  return 8 * difference < p + s;
}

std::uint32_t CountModules(std::uint64_t w, std::int64_t t, std::uint64_t m) {
  for (std::uint32_t n = 1; n <= 4; ++n, t += static_cast<std::int64_t>(m)) {
    if (t > 0 && w < static_cast<std::uint64_t>(t)) return n;
  }
  return 0;
}

void SetUpcERead(EanState& s, std::uint8_t check) {
  s.read.digits[0] = 0;
  for (int i = 0; i < 6; ++i) s.read.digits[1 + i] = s.leftDigits[i];
  s.read.digits[7] = check;
  s.read.count = 8;
  s.read.code = 7;
}

CharFailure ClassifyCharacter(EanState& s, const Element* e, bool spaceFirst, std::uint8_t* pattern) {
  const std::uint64_t width = CharacterWidth(e);
  if (s.previousWidth != 0 && !WidthConsistent(s.previousWidth, width)) return CharFailure::kWidth;
  s.previousWidth = width;
  const std::uint64_t m = kExact * width / 7;  // a seventh of the character, exactly
  s.module = m;
  const std::int64_t o = SpreadOffset(s.spreadClass, m);
  const auto first = static_cast<std::int64_t>(m + (m >> 1));
  // Element 0 is a space when spaceFirst, so colours alternate from there.
  std::uint32_t p = 0;
  for (int i = 0; i < 4; ++i) {
    const bool bar = (i % 2 == 1) == spaceFirst;
    const std::uint32_t n = CountModules(Exact(e[i]), bar ? first + o : first - o, m);
    if (n == 0) return CharFailure::kModules;
    if (i == 0 && spaceFirst) continue;  // the leading space's modules are the pattern's leading zeros
    p <<= n;
    if (bar) p |= (1u << n) - 1;
  }
  *pattern = static_cast<std::uint8_t>(p);
  return CharFailure::kNone;
}

bool LookUpDigit(std::uint32_t pattern, std::uint8_t* digit, std::uint8_t* odd) {
  const std::uint8_t p = static_cast<std::uint8_t>(pattern);
  if (kOddDigitTable[p] != kNoDigit) {
    *digit = kOddDigitTable[p];
    *odd = 1;
    return true;
  }
  if (kEvenDigitTable[p] != kNoDigit) {
    *digit = kEvenDigitTable[p];
    *odd = 0;
    return true;
  }
  return false;
}

bool Ean13CheckOk(const std::uint8_t* d) {
  std::uint32_t sum = 0;
  for (int i = 0; i < 13; ++i) sum += d[i] * (i % 2 == 0 ? 1u : 3u);
  return sum % 10 == 0;
}

bool Ean8CheckOk(const std::uint8_t* d) {
  std::uint32_t sum = 0;
  for (int i = 0; i < 8; ++i) sum += d[i] * (i % 2 == 0 ? 3u : 1u);
  return sum % 10 == 0;
}

bool UpcECheckOk(const std::uint8_t* d, std::uint8_t c) {
  const std::uint32_t d1 = d[0], d2 = d[1], d3 = d[2], d4 = d[3], d5 = d[4], d6 = d[5];
  std::uint32_t sum = 0;
  if (d6 <= 2) sum = 3 * (d2 + d3 + d5) + d1 + d4 + d6 + c;
  else if (d6 == 3) sum = 3 * (d2 + d5) + d1 + d3 + d4 + c;
  else if (d6 == 4) sum = 3 * (d2 + d4 + d5) + d1 + d3 + c;
  else sum = 3 * (d2 + d4 + d6) + d1 + d3 + d5 + c;
  return sum % 10 == 0;
}

std::int16_t EanResultCode(const std::uint8_t* digits, int count) {
  const bool ean13 = count == 13;
  const std::uint8_t f = digits[0];
  const std::uint8_t g = digits[1];
  if (f == 4 && g == 9) return ean13 ? 1 : 4;
  if (f >= 3) return ean13 ? 2 : 5;
  if (ean13 && f == 0) return 3;
  return 6;
}

bool EanCheckWanted(const LzrOptions* o) {
  return o != nullptr && (o->Code(Symbology::WpcAddon).chkd == 1 || o->Code(Symbology::Wpc).chkd == 1);
}

bool UpcECheckWanted(const LzrOptions* o) {
  return o != nullptr && (o->Code(Symbology::UpcEAddon).chkd == 1 || o->Code(Symbology::UpcE).chkd == 1);
}

bool AssembleEan(EanState& s, int kind) {
  auto& out = s.read;
  if (kind == kEan8) {
    if (s.leftParity == 0xF && s.rightParity == 0) {
      for (int i = 0; i < 4; ++i) out.digits[i] = s.leftDigits[i];
      for (int i = 0; i < 4; ++i) out.digits[4 + i] = s.rightDigits[i];
      s.reversed = 0;
    } else if (s.leftParity == 0 && s.rightParity == 0xF) {
      for (int i = 0; i < 4; ++i) out.digits[i] = s.rightDigits[3 - i];
      for (int i = 0; i < 4; ++i) out.digits[4 + i] = s.leftDigits[3 - i];
      s.reversed = 1;
    } else {
      return false;
    }
    out.count = 8;
    return true;
  }
  if (s.leftParity != 0) {
    if (s.rightParity != 0 || kFirstDigitTable[s.leftParity] == kNoDigit) return false;
    out.digits[0] = kFirstDigitTable[s.leftParity];
    for (int i = 0; i < 6; ++i) out.digits[1 + i] = s.leftDigits[i];
    for (int i = 0; i < 6; ++i) out.digits[7 + i] = s.rightDigits[i];
    s.reversed = 0;
  } else {
    if (kFirstDigitTableReversed[s.rightParity] == kNoDigit) return false;
    out.digits[0] = kFirstDigitTableReversed[s.rightParity];
    for (int i = 0; i < 6; ++i) out.digits[1 + i] = s.rightDigits[5 - i];
    for (int i = 0; i < 6; ++i) out.digits[7 + i] = s.leftDigits[5 - i];
    s.reversed = 1;
  }
  out.count = 13;
  return true;
}

}  // namespace kiv::lzr::ean
