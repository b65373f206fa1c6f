// libFuzzer target of the device process's request decoder.
#include <cstddef>
#include <cstdint>

#include "device_request_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kiv::devices::fuzz::DecodeRequestFrame(data, size);
}
