// libFuzzer target of the print data line substitution.
#include "printing_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return printing::fuzz::AbortWhenBroken(printing::fuzz::SubstituteLine(data, size));
}
