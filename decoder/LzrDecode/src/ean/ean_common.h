// What the EAN/UPC decoders of both sets share: digit and parity tables, the spread class, the
// main-set character classification, check digits, result codes and the decoder context.
#pragma once

#include <array>
#include <cstdint>

#include "ean_state.h"
#include "types.h"

namespace kiv::lzr {
class Decoder;
struct LzrOptions;
}  // namespace kiv::lzr

namespace kiv::lzr::ean {

inline constexpr std::uint8_t kNoDigit = 255;

// Results of the decoders below the entry.
inline constexpr std::int32_t kRead = 0;
inline constexpr std::int32_t kNotHere = -1;
inline constexpr std::int32_t kCheckWrong = -3;

// Elements of each kind, the trailing quiet zone being the next one.
inline constexpr std::array<std::uint32_t, 3> kSymbolElements{59, 43, 33};

// The module patterns of ISO/IEC 15420 (first module highest, bar = 1): L (odd parity) digits;
// R = L inverted; G = R reversed.
inline constexpr std::array<std::uint8_t, 10> kLPatterns{0x0D, 0x19, 0x13, 0x3D, 0x23, 0x31, 0x2F, 0x3B, 0x37, 0x0B};

constexpr std::uint8_t Reverse7(std::uint8_t p) {
  std::uint8_t r = 0;
  for (int i = 0; i < 7; ++i) r = static_cast<std::uint8_t>(r | (((p >> i) & 1) << (6 - i)));
  return r;
}
constexpr std::uint8_t RPattern(int digit) { return static_cast<std::uint8_t>(~kLPatterns[digit] & 0x7F); }
constexpr std::uint8_t GPattern(int digit) { return Reverse7(RPattern(digit)); }

using DigitTable = std::array<std::uint8_t, 256>;

// Odd: L and reversed L. Even: G and R (reversed G).
constexpr DigitTable MakeDigitTable(bool odd) {
  DigitTable t{};
  for (auto& v : t) v = kNoDigit;
  for (int digit = 0; digit < 10; ++digit) {
    const std::uint8_t p = odd ? kLPatterns[digit] : GPattern(digit);
    t[p] = static_cast<std::uint8_t>(digit);
    t[Reverse7(p)] = static_cast<std::uint8_t>(digit);
  }
  return t;
}
inline constexpr DigitTable kOddDigitTable = MakeDigitTable(true);
inline constexpr DigitTable kEvenDigitTable = MakeDigitTable(false);

constexpr bool TablesAreDisjoint() {
  int odd = 0;
  int even = 0;
  for (int i = 0; i < 256; ++i) {
    if (kOddDigitTable[i] != kNoDigit && kEvenDigitTable[i] != kNoDigit) return false;
    odd += kOddDigitTable[i] != kNoDigit;
    even += kEvenDigitTable[i] != kNoDigit;
  }
  return odd == 20 && even == 20;
}
static_assert(TablesAreDisjoint(), "a pattern must belong to one parity and one digit");

// EAN-13 first digit from the left half's parity pattern (odd = 1, first digit highest), and the
// same for the pattern read from the other side (six bits reversed).
inline constexpr std::array<std::uint8_t, 10> kFirstDigitParity{63, 52, 50, 49, 44, 38, 35, 42, 41, 37};
// UPC-E (number system 0) check digit from the parity pattern of its six digits.
inline constexpr std::array<std::uint8_t, 10> kUpcEParity{7, 11, 13, 14, 19, 25, 28, 21, 22, 26};

constexpr std::uint8_t Reverse6(std::uint8_t p) {
  std::uint8_t r = 0;
  for (int i = 0; i < 6; ++i) r = static_cast<std::uint8_t>(r | (((p >> i) & 1) << (5 - i)));
  return r;
}

template <std::size_t N>
constexpr std::array<std::uint8_t, N> MakeParityTable(const std::array<std::uint8_t, 10>& patterns, bool reversed) {
  std::array<std::uint8_t, N> t{};
  for (auto& v : t) v = kNoDigit;
  for (int digit = 0; digit < 10; ++digit) t[reversed ? Reverse6(patterns[digit]) : patterns[digit]] = static_cast<std::uint8_t>(digit);
  return t;
}
inline constexpr auto kFirstDigitTable = MakeParityTable<64>(kFirstDigitParity, false);
inline constexpr auto kFirstDigitTableReversed = MakeParityTable<64>(kFirstDigitParity, true);
inline constexpr auto kUpcECheckTable = MakeParityTable<29>(kUpcEParity, false);
inline constexpr auto kUpcECheckTableReversed = MakeParityTable<57>(kUpcEParity, true);
static_assert(kUpcECheckTableReversed[56] == 0 && kUpcECheckTableReversed[22] == 9);

// Add-on parity: two digits by d2 + 16 x (d1 odd), the value d1d2 modulo 4 choosing odd-odd,
// odd-even, even-odd or even-even; five digits by their check value.
constexpr std::array<std::uint8_t, 32> MakeAddon2ParityTable() {
  constexpr std::uint8_t byRemainder[4] = {3, 2, 1, 0};
  std::array<std::uint8_t, 32> t{};
  for (int d1 = 0; d1 < 2; ++d1)
    for (int d2 = 0; d2 < 10; ++d2) t[d2 + 16 * d1] = byRemainder[(10 * d1 + d2) % 4];
  return t;
}
inline constexpr auto kAddon2ParityTable = MakeAddon2ParityTable();
inline constexpr std::array<std::uint8_t, 10> kAddon5ParityTable{7, 11, 13, 14, 19, 25, 28, 21, 22, 26};

// Widths are compared in 1/4200 counts. 4200 is a multiple of 7 and of every remaining module
// count (1 to 6) times 10 and 4, so a character's module, its half and quarter and the tenths of
// the threshold factors are whole numbers: no module or threshold moves by rounding, which at
// 5 to 10 counts per module turned three-module elements into two and misread clean symbols.
inline constexpr std::uint64_t kExact = 4200;
constexpr std::uint64_t Exact(Element w) { return kExact * w; }

// How much wider a bar prints than its reference: -2 to 2. Reference and bar may be given at any
// common scale (a pair's sum against twice the bar, for instance).
std::int8_t SpreadClass(std::uint64_t reference, std::uint64_t bar);
// The threshold offset of a class for a module in exact units.
std::int64_t SpreadOffset(std::int8_t spreadClass, std::uint64_t module);

// x against the average a of x and y: the pair fails when x strays from a by a quarter of a.
bool PairFails(std::uint64_t x, std::uint64_t y);
// The previous-width test on whole character widths: false when s differs from the previous
// width p by a quarter of their average or more (half the difference is an eighth).
bool WidthConsistent(std::uint64_t previous, std::uint64_t s);

// Modules of one element (exact units) against thresholds first, first + m, first + 2m,
// first + 3m: 1 to 4, or 0 when it is too wide.
std::uint32_t CountModules(std::uint64_t w, std::int64_t first, std::uint64_t m);

// A character's four widths added.
inline std::uint64_t CharacterWidth(const Element* e) { return std::uint64_t{e[0]} + e[1] + e[2] + e[3]; }

// Fills EanState::read with a UPC-E read: "0", the six digits (leftDigits), the check digit.
void SetUpcERead(EanState& s, std::uint8_t check);

enum class CharFailure { kNone, kWidth, kModules };

// Classifies one character of four elements (main set, add-ons included): the 7-bit module
// pattern, the previous width and module updated. spaceFirst: the pattern is built from
// elements 1 to 3.
CharFailure ClassifyCharacter(EanState& s, const Element* e, bool spaceFirst, std::uint8_t* pattern);

// The modules of each digit's odd-parity character in symbol order: space, bar, space, bar. An
// even-parity character has them in reverse order.
inline constexpr std::array<std::array<std::uint8_t, 4>, 10> kOddDigitModules{{
    {3, 2, 1, 1}, {2, 2, 2, 1}, {2, 1, 2, 2}, {1, 4, 1, 1}, {1, 1, 3, 2},
    {1, 2, 3, 1}, {1, 1, 1, 4}, {1, 3, 1, 2}, {1, 2, 1, 3}, {3, 1, 1, 2},
}};
static_assert([] {
  for (const auto& m : kOddDigitModules)
    if (m[0] + m[1] + m[2] + m[3] != 7) return false;
  return true;
}());

// Each digit's widths (w in symbol order, space first) held to its pattern a second way: the
// three distances from one element's leading edge to the next one's trailing edge, which ink
// spread does not change, lie within half a module of the pattern's. A digit misclassified by
// its element widths then needs its edge distances wrong too; under heavy jitter that is a no
// read rather than a misread. Add-on digits and UPC-E digits are checked by nothing but their
// parity pattern, learning's many trials each give a misclassification its chance, and the
// separator row of a stacked DataBar symbol, under ink spread and jitter, classified as EAN-8
// digits one scan in several hundred, a tenth of them with a check digit that holds.
inline bool DigitEdgesAgree(const Element (&w)[4], std::uint8_t digit, std::uint8_t odd) {
  const auto& m = kOddDigitModules[digit];
  std::uint64_t total = 0;
  for (Element e : w) total += e;
  for (int j = 0; j < 3; ++j) {
    const std::uint64_t modules = odd ? m[j] + m[j + 1] : m[3 - j] + m[2 - j];
    const std::uint64_t measured = 7 * (std::uint64_t{w[j]} + w[j + 1]);
    const std::uint64_t expected = total * modules;
    if (2 * (measured > expected ? measured - expected : expected - measured) >= total) return false;
  }
  return true;
}

// The same for a character at p in array order, space first or bar first (its elements then
// reversed, as the character classification takes them).
inline bool DigitEdgesAgreeAt(const Element* p, bool spaceFirst, std::uint8_t digit, std::uint8_t odd) {
  const Element w[4] = {spaceFirst ? p[0] : p[3], spaceFirst ? p[1] : p[2], spaceFirst ? p[2] : p[1],
                        spaceFirst ? p[3] : p[0]};
  return DigitEdgesAgree(w, digit, odd);
}

// Looks a pattern up: the digit and its parity (1 odd), false when in neither table.
bool LookUpDigit(std::uint32_t pattern, std::uint8_t* digit, std::uint8_t* odd);

bool Ean13CheckOk(const std::uint8_t* digits);
bool Ean8CheckOk(const std::uint8_t* digits);
// The UPC-A check over the expansion of d1-d6 with check digit c.
bool UpcECheckOk(const std::uint8_t* d, std::uint8_t c);

// Result code from the digits of a read EAN-13 (13) or EAN-8 (8).
std::int16_t EanResultCode(const std::uint8_t* digits, int count);

// The CHKD bytes that switch the check-digit test on.
bool EanCheckWanted(const LzrOptions* options);
bool UpcECheckWanted(const LzrOptions* options);

// The decoders below the entry share this context; a read leaves its digits in EanState::read.
struct Context {
  const Element* start;  // attempt start
  const Element* end;
};

// Fills EanState::read from an EAN-13 / EAN-8 result of the two halves (digits in reading order)
// and the direction; false when the parities form no symbol.
bool AssembleEan(EanState& s, int kind);

}  // namespace kiv::lzr::ean
