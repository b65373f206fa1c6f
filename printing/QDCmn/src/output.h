// How the library's functions read texts and fill their fixed-size output buffers.
#pragma once

#include <string_view>

#include "qdcmn/qdcmn.h"

namespace qdcmn {

// A null text counts as empty.
inline std::u16string_view View(const char16_t* text) {
  return text == nullptr ? std::u16string_view{} : std::u16string_view{text};
}

// Records the argument error and gives the failure result.
inline win::BOOL Refuse() {
  QDError_SetError(kQdErrArgument);
  return 0;
}

// Writes a result into a buffer of kQdTextMax characters; a result that would not fit is
// refused and leaves the buffer empty, so a caller never reads a cut value as a whole one.
win::BOOL Put(char16_t* buffer, std::u16string_view text);

}  // namespace qdcmn
