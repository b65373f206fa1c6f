/*
 * Passes each libFuzzer input straight on to the shared design-cell check.
 */
#include "gene_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return kiv::gene::fuzz::DesignCells(data, size);
}
