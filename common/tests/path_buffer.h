// A MAX_PATH path buffer as the callers of the path helpers hold one.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace kiv::cmn::testing {

struct PathBuffer {
  explicit PathBuffer(std::u16string_view text) {
    text.copy(data, text.size());
    data[text.size()] = u'\0';
  }
  std::u16string Text() const { return data; }
  char16_t data[win::MAX_PATH] = {};
};

}  // namespace kiv::cmn::testing
