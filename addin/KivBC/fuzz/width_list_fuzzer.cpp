// libFuzzer target of the width-list reader.
#include <cstddef>
#include <cstdint>

#include "kivbc_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kiv::kivbc::fuzz::WidthList(data, size);
}
