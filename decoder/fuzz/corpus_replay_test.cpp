// Committed fuzz corpus files replay through their entries in the normal build.
#include "../../platform/tests/corpus_replay.h"
#include "request_fuzz_entry.h"

namespace {

using kiv::testing::ReplayCorpus;

TEST(DecoderFuzzCorpus, EveryFileRunsThroughTheRequestEntry) {
  ReplayCorpus(KIV_DECODER_FUZZ_CORPUS, kiv::lzr::fuzz::Request);
}

}  // namespace
