// The compiled form of transfer-script lines: steps in the session's own notation, each a step
// code of one to four letters, a blank and its arguments, ended by the byte 0x07.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::zly {

inline constexpr char kStepEnd = 0x07;
// The session's list buffer holds 32767 bytes, the terminating NUL included.
inline constexpr std::size_t kStepListCapacity = 32767;

class StepList {
 public:
  // Appends a step and its 0x07; false (list unchanged) when it would not fit the buffer.
  bool Append(std::string_view step);
  void Clear() { text_.clear(); }
  bool Empty() const { return text_.empty(); }
  const std::string& Text() const { return text_; }

  // The step at pos without its 0x07; none when no complete step starts there.
  std::optional<std::string> TakeStep(std::size_t pos) const;
  // The position after the step at pos.
  std::size_t SkipStep(std::size_t pos) const;

 private:
  std::size_t StepEnd(std::size_t pos) const;
  std::string text_;
};

}  // namespace kiv::zly
