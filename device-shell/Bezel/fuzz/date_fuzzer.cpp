// libFuzzer target of the status bar's date text.
#include <cstddef>
#include <cstdint>

#include "bezel_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return bezel::fuzz::FormatDate(data, size);
}
