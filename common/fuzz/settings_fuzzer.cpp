// libFuzzer target of the settings reader and the terminal settings writer.
#include <cstddef>
#include <cstdint>

#include "settings_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kiv::cmn::fuzz::Settings(data, size);
}
