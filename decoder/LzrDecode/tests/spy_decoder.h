// A symbology decoder that records where the passes call it and reads when told to, for tests
// of the frame and of learning apart from any real symbology.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "decoder.h"

namespace kiv::lzr::testing {

struct SpyCall {
  std::ptrdiff_t start;  // element index from the pass's ScanStart
  std::size_t elements;  // elements from start to end
  LearnParamSet params;
  bool learning;  // called by learning's second pass (on the working copy)
};

struct Spy {
  std::vector<SpyCall> calls;
  // Decides the result of a call (0 = not read here); a read writes "SPY" and positions.
  std::function<std::uint32_t(const Decoder&, const SpyCall&)> answer;
};

// The spy of the running test (one test runs at a time in a process).
Spy& CurrentSpy();
std::uint32_t SpyDecode(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out);

// Replaces both decoder lists with the spy alone.
inline void UseSpyOnly(Decoder& d) {
  d.mainList[0] = SpyDecode;
  d.secondList[0] = SpyDecode;
  d.listCount = 1;
  CurrentSpy() = {};
}

}  // namespace kiv::lzr::testing
