// libFuzzer target of the version texts.
#include <cstddef>
#include <cstdint>

#include "setup_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kiv::setup::fuzz::VersionTexts(data, size);
}
