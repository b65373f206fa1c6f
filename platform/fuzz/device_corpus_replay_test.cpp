// Committed fuzz corpus files replay through their entries in the normal build.
#include "../../platform/tests/corpus_replay.h"
#include "device_request_fuzz_entry.h"

namespace {

using kiv::testing::ReplayCorpus;

TEST(DeviceRequestFuzzCorpus, EveryFileRunsThroughTheEntry) {
  ReplayCorpus(KIV_DEVICE_FUZZ_CORPUS, kiv::devices::fuzz::DecodeRequestFrame);
}

}  // namespace
