// The listed readers' turns at the margins of one sweep, and which of their reads the sweep
// gives. Shared by the main pass, the hardware-margin pass and learning's second pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "types.h"

namespace kiv::lzr {

// The first failure of a pass (or of a margin), which is its result when nothing reads.
class FirstFailure {
 public:
  void Note(const Decoder& d, std::uint32_t r);
  // The failure with its positions put back; 0 when there was none.
  std::uint32_t Result(Decoder& d) const;

 private:
  std::uint32_t result_ = 0;
  const Element* start_ = nullptr;
  const Element* end_ = nullptr;
};

// A read, where it lies and whether its code's check character was tested.
struct MarginRead {
  std::uint32_t result = 0;
  const Element* start = nullptr;
  const Element* end = nullptr;
  bool checked = false;
};

// The reads of one sweep over its margins. At a margin every reader of the list tries the
// symbol that begins at start, in the list's order, and the first read stands unless a later
// reader's read beats it:
// - a read that lies inside another reader's read gives way: a code's first characters can form
//   a whole symbol of another code with its quiet zone (an EAN-8 beginning 91 reads as the Code
//   39 symbol "*F%*", a UPC-A as a Code 128 symbol whose check holds, a UPC-E read backwards as
//   interleaved 2 of 5), and the readers before EAN/UPC in the list would report that part as
//   the symbol;
// - of two reads that overlap otherwise, one whose check character was tested wins over one
//   without (NW-7 read from a Code 128 symbol, ending in the quiet zone it took for a spot);
// - else the earlier reader's read stands.
// The sweep's first read is then held while the later margins up to its trailing quiet zone have
// their turn, and a read there beats it by the same rules: an EAN/UPC symbol read backwards
// meets its add-on before the symbol's margin, and NW-7 read the five-digit add-on alone, between
// the quiet zone and the add-on gap, as a symbol of four characters.
// A failure (20 to 22) is noted in the sweep's FirstFailure and ends nothing.
class SweepReads {
 public:
  SweepReads(Decoder& d, const SymbolDecoder* list, const CheckTested* checks, std::size_t count,
             const ReadBuffer& out, FirstFailure& failure)
      : d_(d), list_(list), checks_(checks), count_(count), out_(out), failure_(failure) {}

  // Every reader's turn at the margin, reading from start.
  void AtMargin(const Element* margin, const Element* start, const Element* end);
  // Whether a read is held and the margin lies beyond its trailing quiet zone: the sweep's
  // result is then that read.
  bool EndsBefore(const Element* margin) const { return held_.result != 0 && margin > held_.end; }
  bool Holds() const { return held_.result != 0; }
  // The held read with its data, length and positions put back; 0 when nothing read.
  std::uint32_t Result() const;

 private:
  void Hold(const MarginRead& read);

  Decoder& d_;
  const SymbolDecoder* list_;
  const CheckTested* checks_;
  std::size_t count_;
  ReadBuffer out_;
  FirstFailure& failure_;
  MarginRead held_;
};

}  // namespace kiv::lzr
