// libFuzzer target of the print template line expansion.
#include "printing_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return printing::fuzz::AbortWhenBroken(printing::fuzz::TemplateLine(data, size));
}
