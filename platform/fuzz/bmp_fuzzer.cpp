// libFuzzer target of the bitmap-file reader.
#include <cstddef>
#include <cstdint>

#include "bmp_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kiv::bmp::fuzz::Decode(data, size);
}
