// The decode request: the plain pass, the customised pass on a width-adjusted copy, learning,
// and the choice between a held plain EAN/UPC read and what the later passes found.
#include <algorithm>

#include "bar_widths.h"
#include "decoder.h"
#include "passes.h"

namespace kiv::lzr {
namespace {

// The customised pass's adjustment value and tolerance set; false for values outside their
// tables, which the driver never passes and which then skip the pass.
bool CustomisedChoices(const Decoder& d, std::uint32_t* adjustment, const ToleranceSet** set) {
  const LzrCustomise& table = d.Customise();
  if (table.barWidth >= kAdjustmentChoices.size() || table.marginCheck >= kToleranceSets.size()) return false;
  *adjustment = kAdjustmentChoices[table.barWidth];
  *set = &kToleranceSets[table.marginCheck];
  return true;
}

}  // namespace

std::int32_t Decoder::Request(const Element* widths, const Element* end, const ReadBuffer& out,
                              std::uint16_t filterSwitchArg, std::uint16_t marginCountArg,
                              std::uint16_t filterWidthArg) {
  if (widths == nullptr || end < widths || static_cast<std::size_t>(end - widths) > kMaxElements) return 0;
  const auto n = static_cast<std::size_t>(end - widths);
  ReadCandidate candidate;

  toleranceSet = &kToleranceSets[0];
  auto r = static_cast<std::int32_t>(
      DecodeMainPass(*this, widths, end, out, filterSwitchArg, marginCountArg, filterWidthArg));
  if ((customised || LearningOn()) && IsPlainEanUpc(r)) {
    HoldCandidate(candidate, r, out, symbolStart, symbolEnd);
    r = 0;
  }

  std::uint32_t adjustment = 0;
  const ToleranceSet* set = nullptr;
  if (Low16(r) == 0 && customised && CustomisedChoices(*this, &adjustment, &set)) {
    log.Append(frame_log::kCustomisedStart);
    AdjustBarWidths(adjustment, barInfo, n, widths, workCopy.data());
    toleranceSet = set;
    r = static_cast<std::int32_t>(DecodeMainPass(*this, workCopy.data(), workCopy.data() + n, out, filterSwitchArg,
                                                 marginCountArg, filterWidthArg));
    if (LearningOn() && IsPlainEanUpc(r)) {
      HoldCandidate(candidate, r, out, WithinCaller(*this, symbolStart, widths, end, false),
                    WithinCaller(*this, symbolEnd, widths, end, true));
      r = 0;
    }
    if (IsRead(static_cast<std::uint32_t>(r))) {
      symbolStart = WithinCaller(*this, symbolStart, widths, end, false);
      symbolEnd = WithinCaller(*this, symbolEnd, widths, end, true);
    }
    log.Append(frame_log::kCustomisedEnd);
  }

  if (Low16(r) == 0 && LearningOn()) {
    log.Append(frame_log::kLearningStart, tickCount(), static_cast<std::uint32_t>(requiredRank));
    r = static_cast<std::int32_t>(DecodeLearnRecent(*this, widths, end, out));
    log.Append(frame_log::kLearningStep, tickCount(), 0, 1);
    if (IsPlainEanUpc(r) && addonRoom >= 14) {
      HoldCandidate(candidate, r, out, symbolStart, symbolEnd);
      r = 0;
    }
    if (!IsRead(static_cast<std::uint32_t>(r))) r = static_cast<std::int32_t>(DecodeLearnTable(*this, widths, end, out));
    log.Append(frame_log::kLearningStep, tickCount(), 0, 0);
    if (IsRead(static_cast<std::uint32_t>(r))) WriteLearningDumps(*this);
  }

  r = SettleCandidate(*this, candidate, r, out);
  symbolStart = WithinCaller(*this, symbolStart, widths, end, false);
  symbolEnd = WithinCaller(*this, symbolEnd, widths, end, true);
  return r;
}

std::int32_t Decoder::RequestHwMargin(const Element* widths, const Element* end, const ReadBuffer& out) {
  if (widths == nullptr || end < widths) return 0;
  const auto r = static_cast<std::int32_t>(DecodeHwMarginPass(*this, widths, end, out));
  symbolStart = WithinCaller(*this, symbolStart, widths, end, false);
  symbolEnd = WithinCaller(*this, symbolEnd, widths, end, true);
  return r;
}

}  // namespace kiv::lzr
