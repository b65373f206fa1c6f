// libFuzzer target of the wrapper driver's request decoding.
#include <cstddef>
#include <cstdint>

#include "driver_request_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return radio::fuzz::ResolveRequest(data, size);
}
