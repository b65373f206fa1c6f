// The second pass: learning's engine over the transformed working copy, with the second-set
// decoders, five margins per phase and two phases that hand the decoders m + 1 and m + 2.
#include <algorithm>

#include "decoder.h"
#include "margin_reads.h"
#include "passes.h"

namespace kiv::lzr {
namespace {

constexpr std::uint32_t kMarginsPerPhase = 5;

std::uint32_t Phase(Decoder& d, const Element* w, const Element* end, const ReadBuffer& out, std::size_t offset) {
  d.symbolStart = w;
  d.scanStart = w;
  d.scanEnd = end;
  d.nw7Result = 0;
  const std::uint32_t k = d.Tolerance(tolerance::kMargin, 6);
  const auto n = static_cast<std::size_t>(end - w);
  std::uint32_t margins = 0;
  // As in the main pass: the first read is held while the margins inside it have their turn, and
  // a failure leaves the phase's later margins theirs.
  FirstFailure failure;
  SweepReads reads(d, d.secondList.data(), d.listChecks.data(), d.listCount, out, failure);
  for (std::size_t m = 0;; ++m) {
    if (reads.EndsBefore(w + m)) return reads.Result();
    if (m + 10 > n) {
      d.symbolEnd = end;
      return reads.Holds() ? reads.Result() : failure.Result(d);
    }
    // Unlike the main pass: no noise merge, and a is bounded by w[m+3] and b.
    const std::uint32_t a = std::min(w[m + 2], w[m + 3]);
    const std::uint32_t b = std::min(w[m + 3], w[m + 4]);
    if (!(w[m] > k * a && a < 20 * w[m + 3] && a > (b >> 2))) continue;
    const Element* first = w + m + offset;
    d.symbolStart = first;
    reads.AtMargin(w + m, first, end);
    if (!reads.Holds() && ++margins >= kMarginsPerPhase) return failure.Result(d);
  }
}

}  // namespace

std::uint32_t DecodeSecondPass(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  d.secondPassPhase = 0;
  const std::uint32_t r = Phase(d, start, end, out, 1);
  if (Low16(r) != 0) return r;
  d.secondPassPhase = 1;
  return Phase(d, start, end, out, 2);
}

}  // namespace kiv::lzr
