// Committed fuzz corpus files replay through their entries in the normal build.
#include "../../platform/tests/corpus_replay.h"
#include "fuzz_entries.h"

namespace {

using kiv::testing::ReplayCorpus;

TEST(LzrCorpusReplay, ControlFilesRunThroughTheEntry) {
  ReplayCorpus(std::filesystem::path(KIV_LZR_FUZZ_CORPUS) / "control", kiv::lzr::fuzz::ControlCode);
}

TEST(LzrCorpusReplay, SettingsFilesRunThroughTheEntry) {
  ReplayCorpus(std::filesystem::path(KIV_LZR_FUZZ_CORPUS) / "settings", kiv::lzr::fuzz::SettingsFile);
}

}  // namespace
