// The listed readers' turns at one margin, and which of their reads the margin gives. Shared by
// the main pass, the hardware-margin pass and learning's second pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "types.h"

namespace kiv::lzr {

// Every reader of the list tries the symbol that begins at start, in the list's order, and the
// first read stands unless a later reader's read beats it:
// - a read that lies inside another reader's read at the same margin gives way: a code's first
//   characters can form a whole symbol of another code with its quiet zone (an EAN-8 beginning
//   91 reads as the Code 39 symbol "*F%*", a UPC-A as a Code 128 symbol whose check holds, a
//   UPC-E read backwards as interleaved 2 of 5), and the readers before EAN/UPC in the list
//   would report that part as the symbol;
// - of two reads that overlap otherwise, one whose check character was tested wins over one
//   without (NW-7 read from a Code 128 symbol, ending in the quiet zone it took for a spot);
// - else the earlier reader's read stands.
// With no read, the first failure (20 to 22) is the margin's result, else 0. SymbolStart,
// SymbolEnd, the data and the length are those of the result. checks[i] tells whether a read
// of list[i] tested a check character.
std::uint32_t ReadAtMargin(Decoder& d, const SymbolDecoder* list, const CheckTested* checks, std::size_t count,
                           const Element* start, const Element* end, const ReadBuffer& out);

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

}  // namespace kiv::lzr
