// Committed fuzz corpus files replay through their entries in the normal build.
#include "../../platform/tests/corpus_replay.h"
#include "bmp_fuzz_entry.h"

namespace {

using kiv::testing::ReplayCorpus;

TEST(BmpFuzzCorpus, EveryFileRunsThroughTheEntry) { ReplayCorpus(KIV_BMP_FUZZ_CORPUS, kiv::bmp::fuzz::Decode); }

}  // namespace
