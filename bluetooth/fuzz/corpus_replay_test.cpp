// Committed fuzz corpus files replay through their entries in the normal build.
#include "../../platform/tests/corpus_replay.h"
#include "driver_request_fuzz_entry.h"

namespace {

using kiv::testing::ReplayCorpus;

TEST(DriverRequestFuzzCorpus, EveryFileRunsThroughTheEntry) {
  ReplayCorpus(KIV_DRIVER_FUZZ_CORPUS, radio::fuzz::ResolveRequest);
}

}  // namespace
