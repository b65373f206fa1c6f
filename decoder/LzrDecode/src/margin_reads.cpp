#include "margin_reads.h"

#include <algorithm>

#include "decoder.h"

namespace kiv::lzr {

namespace {

// Whether read a beats the read b that was made before it in the sweep.
bool Beats(const MarginRead& a, const MarginRead& b) {
  if (a.start == b.start && a.end == b.end) return false;
  if (a.start <= b.start && a.end >= b.end) return true;   // holds b and more
  if (a.start >= b.start && a.end <= b.end) return false;  // lies inside b
  const bool overlap = a.start < b.end && b.start < a.end;
  return overlap && a.checked && !b.checked;
}

}  // namespace

void SweepReads::AtMargin(const Element* margin, const Element* start, const Element* end) {
  d_.margin = margin;
  // Once a read holds the caller's buffer, the later readers write to the trial buffer.
  const ReadBuffer trial{d_.trialData.data(), std::min(out_.capacity, d_.trialData.size()), &d_.trialLength};
  for (std::size_t i = 0; i < count_; ++i) {
    d_.symbolStart = start;
    const std::uint32_t r = list_[i](d_, start, end, held_.result != 0 ? trial : out_);
    if (!IsRead(r)) {
      failure_.Note(d_, r);
      continue;
    }
    const MarginRead read{r, d_.symbolStart, d_.symbolEnd, checks_[i] != nullptr && checks_[i](*d_.options, r)};
    if (held_.result != 0 && !Beats(read, held_)) continue;
    Hold(read);
  }
  d_.margin = nullptr;
  if (held_.result != 0) {
    d_.symbolStart = held_.start;
    d_.symbolEnd = held_.end;
  }
}

void SweepReads::Hold(const MarginRead& read) {
  if (held_.result != 0) {
    std::copy_n(d_.trialData.begin(), d_.trialLength, out_.data);
    *out_.length = d_.trialLength;
  }
  held_ = read;
  d_.heldLength = static_cast<std::uint16_t>(std::min<std::size_t>(*out_.length, d_.heldData.size()));
  std::copy_n(out_.data, d_.heldLength, d_.heldData.begin());
}

std::uint32_t SweepReads::Result() const {
  if (held_.result == 0) return 0;
  std::copy_n(d_.heldData.begin(), d_.heldLength, out_.data);
  *out_.length = d_.heldLength;
  d_.symbolStart = held_.start;
  d_.symbolEnd = held_.end;
  return held_.result;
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
