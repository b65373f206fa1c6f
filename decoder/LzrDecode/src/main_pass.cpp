// The main pass and the hardware-margin pass.
#include <algorithm>

#include "decoder.h"
#include "margin_reads.h"
#include "passes.h"
#include "symbologies.h"

namespace kiv::lzr {
namespace {

constexpr std::uint32_t kDefaultMarginRatio = 6;
constexpr std::size_t kGroup = 6;  // margin candidates are examined in groups of six

// The main pass's quiet-zone test of candidate m against the elements after it, measured by
// the narrower of the symbol's first space and second bar. When both are more than twice its
// first bar, they are wide elements and the first bar is the narrow one: an NW-7 symbol read
// from its stop D begins so, and against a wide element a clean quiet zone was no margin.
bool IsMargin(Decoder& d, const Element* w, std::size_t m, std::uint32_t k) {
  std::uint32_t a = std::min(w[m + 2], w[m + 3]);
  if (2ull * w[m + 1] < a) a = w[m + 1];
  const std::uint32_t b = std::min(w[m + 3], w[m + 4]);
  const std::uint32_t merged = MarginNoiseMerge(d, w[m]);
  return merged > std::uint64_t{k} * a && b < 20ull * a && b > (a >> 2);
}

// One sweep of margin candidates. The decoders start at m + offset (1 in sweep 1, 2 in sweep 2);
// placeLog gives the log code of each place in a group, runOutLog that of the run-out. At each
// margin every listed reader has its turn, and the sweep's first read is held while the margins
// up to its trailing quiet zone have theirs (SweepReads): so a clean symbol is not reported as
// the text of another code whose symbol its first characters, or its add-on, form. A failure
// (20 to 22) does not end the sweep: a reader that took some other code's symbol, or junk
// before it, for its own does not keep the readers from the margins after; the first failure is
// the sweep's result when nothing reads.
std::uint32_t Sweep(Decoder& d, const Element* w, const Element* end, const ReadBuffer& out, std::size_t offset,
                    const std::uint32_t (&placeLog)[kGroup], std::uint32_t runOutLog, FirstFailure& failure) {
  const auto n = static_cast<std::size_t>(end - w);
  const std::uint32_t k = d.Tolerance(tolerance::kMargin, kDefaultMarginRatio);
  SweepReads reads(d, d.mainList.data(), d.listChecks.data(), d.listCount, out, failure);
  std::uint32_t tried = 0;
  std::size_t m = 0;
  for (;;) {
    if (m + 10 > n) {
      d.symbolEnd = end;
      d.log.Append(frame_log::kFrameStep, 0, 0, runOutLog);
      return reads.Result();
    }
    std::size_t place = 0;
    for (; place < kGroup; ++place) {
      const std::size_t candidate = m + place;
      if (reads.EndsBefore(w + candidate)) return reads.Result();
      if (!IsMargin(d, w, candidate, k)) continue;
      const Element* first = w + candidate + offset;
      d.log.Append(frame_log::kFrameStep, 0, static_cast<std::uint32_t>(candidate + offset), placeLog[place]);
      d.symbolStart = first;
      reads.AtMargin(w + candidate, first, end);
      if (!reads.Holds() && ++tried >= d.marginCount) return 0;
      break;
    }
    m = place < kGroup ? m + place + 1 : m + kGroup;
  }
}

std::uint32_t SignExtend16(std::int32_t r) { return static_cast<std::uint32_t>(static_cast<std::int16_t>(r)); }

// Calls a plug-in entry; after a read, the plug-in's positions (kept within the array).
std::uint32_t CallPlugin(Decoder& d, PluginDecode entry, const Element* end, const ReadBuffer& out) {
  const std::uint32_t r = SignExtend16(entry(d.scanStart, end, out.data, out.length, 0, 0, 0));
  if (r != 0 && d.plugin.getAddress != nullptr) {
    const Element* start = nullptr;
    const Element* last = nullptr;
    d.plugin.getAddress(&start, &last);
    d.symbolStart = start;
    d.symbolEnd = last;
  }
  return r;
}

}  // namespace

std::uint32_t MarginNoiseMerge(Decoder& d, std::uint32_t width) {
  if (d.filterSwitch == 0) {
    d.mergedMargin = width;
    return width;
  }
  // H1 is the newest recorded width, H4 the oldest.
  const auto history = [&](std::size_t i) { return d.mergeHistory[(d.mergeIndex + 4 - i) & 3]; };
  std::uint32_t merged = width;
  std::size_t steps = 0;
  std::size_t i = 1;
  while (steps < 3 && i <= 3) {
    if (history(i) <= d.filterWidth) {
      merged += history(i) + history(i + 1);  // a noise element joins with its partner
      steps += 2;
      i += 2;
    } else {
      steps += 1;
      i += 1;
    }
  }
  d.mergeHistory[d.mergeIndex & 3] = width;
  d.mergeIndex = (d.mergeIndex + 1) & 3;
  d.mergedMargin = merged;
  return merged;
}

std::uint32_t DecodeMainPass(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out,
                             std::uint16_t filterSwitch, std::uint16_t marginCount, std::uint16_t filterWidth) {
  static constexpr std::uint32_t kSweep1Places[kGroup] = {2, 3, 4, 5, 6, 7};
  static constexpr std::uint32_t kSweep2Places[kGroup] = {10, 11, 12, 13, 14, 16};
  d.log.Append(frame_log::kPassStart);
  d.scanStart = start;
  d.symbolStart = start;
  d.scanEnd = end;
  d.nw7Result = 0;
  d.filterSwitch = filterSwitch;
  d.marginCount = marginCount;
  d.filterWidth = filterWidth;
  d.mergeHistory.fill(0);

  // A failure at a margin, or at a margin inside a DataBar symbol whose elements happen to form
  // another code's start pattern, leaves the scan to the rest of the pass: the first read
  // wins, and the first failure is the result only when nothing reads.
  FirstFailure failure;
  std::uint32_t r = 0;
  if (d.listCount != 0 && marginCount != 0) r = Sweep(d, start, end, out, 1, kSweep1Places, 1, failure);
  if (IsRead(r)) return r;

  for (const DataBarEntry& entry : kDataBarDecoders) {
    if ((d.CodeMask() & entry.mask) == 0) continue;
    r = entry.decode(d, start, end, out);
    if (IsRead(r)) {
      d.log.Append(frame_log::kFrameStep, 0, r, 8);
      return r;
    }
    failure.Note(d, r);
  }

  r = 0;
  if (d.plugin.decode != nullptr) r = CallPlugin(d, d.plugin.decode, end, out);
  if (d.listCount == 0) return r != 0 ? r : failure.Result(d);
  if (r != 0) {
    d.log.Append(frame_log::kFrameStep, r);
    return r;
  }

  if (marginCount != 0) r = Sweep(d, start, end, out, 2, kSweep2Places, 9, failure);
  if (Low16(r) == 0 && d.plugin.decode2 != nullptr) {
    d.log.Append(frame_log::kFrameStep, r, 0, 18);
    r = CallPlugin(d, d.plugin.decode2, end, out);
  }
  if (r == 0) r = failure.Result(d);
  d.log.Append(frame_log::kFrameStep, 0, r, 17);
  return r;
}

std::uint32_t DecodeHwMarginPass(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  d.log.Append(frame_log::kPassStart);
  d.scanStart = start;
  d.symbolStart = start;
  d.scanEnd = end;
  d.nw7Result = 0;
  if (d.listCount == 0) {
    d.symbolEnd = end;
    d.log.Append(frame_log::kFrameStep, 0, static_cast<std::uint32_t>(end - start), 1);
    return 0;
  }
  // The private copy: elements up to the first zero, bit 31 cleared; a marked element makes
  // the element after it a start.
  std::array<std::uint16_t, kMaxElements> starts{};
  std::size_t count = 0;
  std::size_t marks = 0;
  for (const Element* p = start; p < end && count < kMaxElements && *p != 0; ++p) {
    d.hwCopy[count] = *p & 0x7FFFFFFFu;
    ++count;
    if ((*p & 0x80000000u) != 0 && count < kMaxElements) starts[marks++] = static_cast<std::uint16_t>(count);
  }
  if (marks == 0) {
    d.symbolStart = start;
    d.log.Append(frame_log::kFrameStep);
    return 0;
  }
  // The decoders read only within the copy while it is their scan.
  const Element* copy = d.hwCopy.data();
  const Element* copyEnd = copy + count;
  d.scanStart = copy;
  d.scanEnd = copyEnd;
  FirstFailure failure;
  SweepReads reads(d, d.mainList.data(), d.listChecks.data(), d.listCount, out, failure);
  for (std::size_t i = 0; i < marks && !reads.EndsBefore(copy + starts[i] - 1); ++i)
    reads.AtMargin(copy + starts[i] - 1, copy + starts[i], copyEnd);
  std::uint32_t r = reads.Result();
  if (r == 0) r = failure.Result(d);
  d.scanStart = start;
  d.scanEnd = end;
  d.symbolStart = start;
  if (Low16(r) != 0) d.symbolEnd = WithinCaller(d, d.symbolEnd, start, end, true);
  d.log.Append(frame_log::kFrameStep, r);
  return r;
}

}  // namespace kiv::lzr
