#include "request_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kiv::lzr::fuzz::Request(data, size);
}
