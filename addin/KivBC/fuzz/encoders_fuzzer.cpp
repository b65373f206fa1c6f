// libFuzzer target of the encoders' data path: symbology row and data to widths and picture.
#include <cstddef>
#include <cstdint>

#include "kivbc_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kiv::kivbc::fuzz::Encoders(data, size);
}
