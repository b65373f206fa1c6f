// Committed fuzz corpus files replay through their entries in the normal build.
#include "../../../platform/tests/corpus_replay.h"
#include "kivbc_fuzz_entry.h"

namespace {

using kiv::testing::ReplayCorpus;

TEST(KivBCFuzzCorpus, WidthListFilesRunThroughTheEntry) {
  ReplayCorpus(std::filesystem::path(KIVBC_FUZZ_CORPUS) / "width_list", kiv::kivbc::fuzz::WidthList);
}

TEST(KivBCFuzzCorpus, EncoderFilesRunThroughTheEntry) {
  ReplayCorpus(std::filesystem::path(KIVBC_FUZZ_CORPUS) / "encoders", kiv::kivbc::fuzz::Encoders);
}

}  // namespace
