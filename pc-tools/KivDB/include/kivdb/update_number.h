// Update numbers "%04d%02d%02d_%02d%02d%02d_%03d_%04d": local time to the millisecond and a
// counter, distinct for up to 10000 numbers within one millisecond of the clock.
#pragma once

#include <mutex>
#include <string>

#include "platform/base/types.h"

namespace kiv::db {

inline constexpr std::u16string_view kUpdateNumberPlaceholder = u"$UPDATE_NUMBER";

class UpdateNumberGenerator {
 public:
  std::u16string Next();

 private:
  std::mutex mutex_;
  win::SYSTEMTIME previous_{};
  int counter_ = 0;
};

// The one generator of the ODBC wrapper, shared by every statement of the process.
UpdateNumberGenerator& OdbcUpdateNumbers();

// text with every placeholder replaced by number.
std::u16string ReplaceUpdateNumber(std::u16string_view text, std::u16string_view number);

}  // namespace kiv::db
