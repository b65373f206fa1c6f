// Committed fuzz corpus files replay through their entries in the normal build.
#include "../../platform/tests/corpus_replay.h"
#include "settings_fuzz_entry.h"

namespace {

using kiv::testing::ReplayCorpus;

TEST(SettingsFuzzCorpus, EveryFileRunsThroughTheEntry) { ReplayCorpus(KIV_SETTINGS_FUZZ_CORPUS, kiv::cmn::fuzz::Settings); }

}  // namespace
