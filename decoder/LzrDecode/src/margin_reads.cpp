#include "margin_reads.h"

#include <algorithm>

#include "decoder.h"

namespace kiv::lzr {

namespace {

struct Taken {
  std::uint32_t result = 0;
  const Element* start = nullptr;
  const Element* end = nullptr;
  bool checked = false;
};

// Whether read a beats the read b that an earlier reader made at the same margin.
bool Beats(const Taken& a, const Taken& b) {
  if (a.start == b.start && a.end == b.end) return false;
  if (a.start <= b.start && a.end >= b.end) return true;   // holds b and more
  if (a.start >= b.start && a.end <= b.end) return false;  // lies inside b
  const bool overlap = a.start < b.end && b.start < a.end;
  return overlap && a.checked && !b.checked;
}

}  // namespace

std::uint32_t ReadAtMargin(Decoder& d, const SymbolDecoder* list, const CheckTested* checks, std::size_t count,
                           const Element* start, const Element* end, const ReadBuffer& out) {
  Taken best;
  FirstFailure failure;
  // Once a read holds the caller's buffer, the later readers write to the trial buffer.
  const ReadBuffer trial{d.trialData.data(), std::min(out.capacity, d.trialData.size()), &d.trialLength};
  for (std::size_t i = 0; i < count; ++i) {
    d.symbolStart = start;
    const std::uint32_t r = list[i](d, start, end, best.result != 0 ? trial : out);
    if (!IsRead(r)) {
      failure.Note(d, r);
      continue;
    }
    const Taken read{r, d.symbolStart, d.symbolEnd, checks[i] != nullptr && checks[i](*d.options, r)};
    if (best.result != 0) {
      if (!Beats(read, best)) continue;
      std::copy_n(d.trialData.begin(), d.trialLength, out.data);
      *out.length = d.trialLength;
    }
    best = read;
  }
  if (best.result == 0) return failure.Result(d);
  d.symbolStart = best.start;
  d.symbolEnd = best.end;
  return best.result;
}

void FirstFailure::Note(const Decoder& d, std::uint32_t r) {
  if (result_ != 0 || !IsFailedCheck(r)) return;
  result_ = r;
  start_ = d.symbolStart;
  end_ = d.symbolEnd;
}

std::uint32_t FirstFailure::Result(Decoder& d) const {
  if (result_ == 0) return 0;
  d.symbolStart = start_;
  d.symbolEnd = end_;
  return result_;
}

}  // namespace kiv::lzr
