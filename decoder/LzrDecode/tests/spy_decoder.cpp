#include "spy_decoder.h"

#include <cstring>

namespace kiv::lzr::testing {

Spy& CurrentSpy() {
  static Spy spy;
  return spy;
}

std::uint32_t SpyDecode(Decoder& d, const Element* start, const Element* end, const ReadBuffer& out) {
  Spy& spy = CurrentSpy();
  const SpyCall call{start - d.scanStart, static_cast<std::size_t>(end - start), d.learning.params,
                     d.scanStart == d.workCopy.data()};
  spy.calls.push_back(call);
  const std::uint32_t r = spy.answer ? spy.answer(d, call) : 0;
  if (r != 0 && out.capacity >= 3) {
    std::memcpy(out.data, "SPY", 3);
    *out.length = 3;
    d.symbolStart = start;
    d.symbolEnd = end;
  }
  return r;
}

}  // namespace kiv::lzr::testing
