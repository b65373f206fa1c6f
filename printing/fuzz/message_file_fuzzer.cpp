// libFuzzer target of the message file lookup.
#include "printing_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return printing::fuzz::AbortWhenBroken(printing::fuzz::MessageFile(data, size));
}
