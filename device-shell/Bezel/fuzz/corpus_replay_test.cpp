// Committed fuzz corpus files replay through their entries in the normal build.
#include "../../../platform/tests/corpus_replay.h"
#include "bezel_fuzz_entry.h"

namespace {

using kiv::testing::ReplayCorpus;

TEST(BezelFuzzCorpus, SettingsFilesRunThroughTheEntry) {
  ReplayCorpus(KIV_BEZEL_FUZZ_CORPUS "/settings", bezel::fuzz::SettingsFile);
}

TEST(BezelFuzzCorpus, DatesRunThroughTheEntry) { ReplayCorpus(KIV_BEZEL_FUZZ_CORPUS "/date", bezel::fuzz::FormatDate); }

}  // namespace
