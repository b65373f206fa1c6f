// Every committed corpus file goes through its fuzz entry in the normal build, so an input that
// once found a fault keeps being checked.
#include "../../platform/tests/corpus_replay.h"
#include "setup_fuzz_entry.h"

namespace {

TEST(SetupFuzzCorpus, CabinetFilesRunThroughTheEntry) {
  kiv::testing::ReplayCorpus(KIV_SETUP_FUZZ_CORPUS "/cabinet", kiv::setup::fuzz::SetupCabinet);
}

TEST(SetupFuzzCorpus, VersionFilesRunThroughTheEntry) {
  kiv::testing::ReplayCorpus(KIV_SETUP_FUZZ_CORPUS "/version", kiv::setup::fuzz::VersionTexts);
}

}  // namespace
