#include "kivzlynk/step_list.h"

namespace kiv::zly {
namespace {

// "EP " carries the end code as one raw byte, which may itself be 0x07: its end is found by
// position, not by searching.
constexpr std::string_view kEndWithCode = "EP ";

}  // namespace

bool StepList::Append(std::string_view step) {
  if (text_.size() + step.size() + 1 + 1 > kStepListCapacity) return false;
  text_.append(step);
  text_.push_back(kStepEnd);
  return true;
}

std::size_t StepList::StepEnd(std::size_t pos) const {
  if (pos >= text_.size()) return std::string::npos;
  std::size_t from = pos;
  if (std::string_view(text_).substr(pos).starts_with(kEndWithCode)) from = pos + kEndWithCode.size() + 1;
  if (from > text_.size()) return std::string::npos;
  return text_.find(kStepEnd, from);
}

std::optional<std::string> StepList::TakeStep(std::size_t pos) const {
  const std::size_t end = StepEnd(pos);
  if (end == std::string::npos) return std::nullopt;
  return text_.substr(pos, end - pos);
}

std::size_t StepList::SkipStep(std::size_t pos) const {
  const std::size_t end = StepEnd(pos);
  return end == std::string::npos ? text_.size() : end + 1;
}

}  // namespace kiv::zly
