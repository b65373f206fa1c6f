// What the readers of the other one-dimensional codes share: element access bounded by the
// scan's end, the read written to the caller's buffer, the print-quality ratios of narrow and
// wide elements, the worst grade of a read, and the tables and checks that several codes use.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "types.h"

namespace kiv::lzr::linear {

// Whether element k counted from p lies before end (p itself lies at or before end).
inline bool Has(const Element* p, const Element* end, std::ptrdiff_t k) { return k >= 0 && end - p > k; }

// p + k, or end when that lies beyond it: a position that is never read.
inline const Element* At(const Element* p, const Element* end, std::ptrdiff_t k) { return end - p >= k ? p + k : end; }

// A symbol's trailing quiet zone from q, the element after its last bar: q itself when it is
// at least `quiet` wide; a narrower q may be a spot's edge, and then the space after the spot's
// bar must be that wide. Only elements the scan holds count: its end proves no quiet zone. With
// every code on, readings that ran off the scan's end took the add-on of an EAN/UPC symbol, or
// a stacked DataBar row, with the junk after it for a whole NW-7 or Code 39 symbol. A symbol
// read without its check character (first not null, its first element) wants a quiet zone wider
// than every element from first as well, as the standards have it (ten narrow elements; the
// widest element of these codes is four): learning's ratios, down to three or two times the
// last bar, let a wide element of another symbol printed in two widths pass for one, and NW-7
// and Code 39 read parts of Code 39 and interleaved 2 of 5 symbols that nothing then caught.
enum class TrailingQuiet { kNone, kClear, kBehindSpot };
inline TrailingQuiet TrailingQuietZone(const Element* first, const Element* q, const Element* end,
                                       std::uint64_t quiet) {
  if (!Has(q, end, 0)) return TrailingQuiet::kNone;
  if (first != nullptr && first < q) quiet = std::max<std::uint64_t>(quiet, *std::max_element(first, q) + 1ull);
  if (*q >= quiet) return TrailingQuiet::kClear;
  return Has(q, end, 2) && q[2] >= quiet ? TrailingQuiet::kBehindSpot : TrailingQuiet::kNone;
}

// Whether the margin before a symbol read without its check character (the one the sweep
// found; none outside a sweep) is wider than every element of the symbol from first up to q, as
// its trailing quiet zone must be (TrailingQuietZone): learning's margin ratio of three passed a
// wide element inside an interleaved 2 of 5 symbol, and NW-7 read from there.
bool MarginWiderThanSymbol(const Decoder& d, const Element* first, const Element* q);

// The narrow and wide elements of a symbol printed in two widths (NW-7, Code 39), each colour
// apart: every narrow bar narrower than every wide bar, and so for the spaces. Ink spread and
// jitter move a colour's narrow and wide elements alike, so a symbol's classes never cross; the
// readers class each character against its own thresholds, and the elements of a stacked
// DataBar row, one to eight modules wide, read as characters whose classes crossed (a two-module
// bar narrow in one character and wide in the next): NW-7 and Code 39 symbols without a check
// character. The wide elements of a colour are also of one width, the widest below twice the
// narrowest (at a 2:1 ratio, a quarter module of jitter and a count of rounding at four counts
// a module make 2.5 against 1.5 modules at worst): a row of DataBar Expanded read as NW-7 whose wide bars were two
// and eight modules. The first element read is left out, as the start tables take it either way.
class TwoWidths {
 public:
  void Add(bool bar, Element width, bool wide) {
    const std::size_t colour = bar ? 0 : 1;
    if (wide) {
      narrowestWide_[colour] = std::min(narrowestWide_[colour], width);
      widestWide_[colour] = std::max(widestWide_[colour], width);
    } else {
      widestNarrow_[colour] = std::max(widestNarrow_[colour], width);
    }
  }
  bool Apart() const {
    for (std::size_t colour = 0; colour < 2; ++colour) {
      if (widestNarrow_[colour] >= narrowestWide_[colour]) return false;
      if (widestWide_[colour] != 0 && std::uint64_t{widestWide_[colour]} >= 2ull * narrowestWide_[colour]) return false;
    }
    return true;
  }

 private:
  std::array<Element, 2> widestNarrow_{0, 0};
  std::array<Element, 2> narrowestWide_{0xFFFFFFFFu, 0xFFFFFFFFu};
  std::array<Element, 2> widestWide_{0, 0};
};

// A second-set reader's two attempts: at start and, when that reads nothing, two elements on.
using Attempt = std::uint32_t (*)(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);
inline std::uint32_t AttemptTwice(Attempt attempt, Decoder& d, const Element* start, const Element* end,
                                  const ReadBuffer& out) {
  const std::uint32_t r = attempt(d, start, end, out);
  return Low16(r) != 0 ? r : attempt(d, At(start, end, 2), end, out);
}

// Copies the text to the caller's buffer and sets the length; false, and nothing written, when
// it does not fit.
bool WriteText(const ReadBuffer& out, const std::uint8_t* text, std::size_t n);

// The narrow and wide elements of one colour of a character, split by a threshold, and the
// print-quality ratios of the grade rules: how far the widest narrow and the narrowest wide
// element stay from the threshold, in percent of their group's average distance.
class WidthSplit {
 public:
  void Add(std::uint32_t width, bool wide);
  std::uint32_t Narrow() const { return narrowCount_; }
  std::uint32_t Wide() const { return wideCount_; }
  // 100 x (t - widest narrow) / (t - average narrow); nothing when the average equals t.
  std::optional<std::uint32_t> NarrowRatio(std::uint32_t t) const;
  // 100 x (narrowest wide - t) / (average wide - t); nothing when the average equals t.
  std::optional<std::uint32_t> WideRatio(std::uint32_t t) const;

 private:
  std::uint32_t narrowCount_ = 0;
  std::uint32_t wideCount_ = 0;
  std::uint64_t narrowSum_ = 0;
  std::uint64_t wideSum_ = 0;
  std::uint32_t widestNarrow_ = 0;
  std::uint32_t narrowestWide_ = 0xFFFFFFFFu;
};

// The worst grade letter of a read; 'Z' (cannot be graded) is worse than every letter.
class WorstGrade {
 public:
  void Add(char letter) {
    if (letter > worst_) worst_ = letter;
  }
  // Every character graded rank or better; rank 'Z' checks nothing.
  bool Meets(char rank) const { return rank == 'Z' || worst_ <= rank; }

 private:
  char worst_ = 'A';
};

// The byte that the letter after a "%" shift stands for in full ASCII (Code 39 and Code 93).
inline constexpr std::array<std::uint8_t, 26> kFullAsciiPercentTable{
    27, 28, 29, 30, 31, 59, 60, 61, 62, 63, 91, 92, 93, 94, 95, 123, 124, 125, 126, 127, 0, 64, 96, 0xFF, 0xFF, 0xFF};

// Full-ASCII pairs: the byte of shift "$" (control codes), "/" (punctuation), "+" (lower case) or
// "%" with a letter value 10-35.
enum class Shift { kDollar, kSlash, kPlus, kPercent };
std::uint8_t FullAsciiByte(Shift shift, std::uint8_t letterValue);

// The weighted modulo-10 check of the 2 of 5 family: weights 1, 3, 1, ... from the last digit
// (the check digit) leftwards; the sum must be a multiple of 10. Digits are 0-9.
bool Mod10Weight3Passes(const std::uint8_t* digits, std::size_t n);

// The 2 of 5 width relation of b to a reference width a, with h = (a + a/4) / 2: narrower below
// h, wider at a + h or more, same otherwise.
enum class Relation : std::uint8_t { kNarrower = 0, kSame = 1, kWider = 2 };
constexpr Relation WidthRelation(std::uint32_t a, std::uint32_t b) {
  const std::uint64_t h = (std::uint64_t{a} + (a >> 2)) >> 1;
  if (b < h) return Relation::kNarrower;
  if (b >= a + h) return Relation::kWider;
  return Relation::kSame;
}

}  // namespace kiv::lzr::linear
