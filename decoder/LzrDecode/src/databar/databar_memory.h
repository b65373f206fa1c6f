// The partial stacked DataBar symbols that the decoder collects scan after scan: confirmed
// characters of DataBar-14 Stacked and Expanded Stacked rows, kept until a read of either form
// or Decode_ClearBuff.
#pragma once

#include <array>
#include <cstdint>

#include "databar_common.h"

namespace kiv::lzr::databar {

struct DataBar14Memory {
  std::array<StackedSlot, 4> slots{};
  std::int32_t startIndex = 0;  // the symbol's first element: the finder index less 8 at the last confirmation
};

struct ExpandedMemory {
  static constexpr std::int32_t kNoStart = 1024;
  std::array<StackedSlot, 24> slots{};
  // Over the characters copied in the current scan: the smallest finder index less 8 and the
  // largest finder index plus 13.
  std::int32_t scanStart = kNoStart;
  std::int32_t scanEnd = 0;
  // Where the stacked symbol lies in the last scan that added to it.
  std::int32_t start = 0;
  std::int32_t end = 0;
};

struct DataBarMemory {
  DataBar14Memory fourteen;
  ExpandedMemory expanded;
};

}  // namespace kiv::lzr::databar
