// Committed fuzz corpus files replay through their entries in the normal build.
#include <filesystem>

#include "../../platform/tests/corpus_replay.h"
#include "fuzz_entries.h"

namespace {

using kiv::testing::FuzzTarget;

class CorpusReplay : public testing::TestWithParam<FuzzTarget> {};

TEST_P(CorpusReplay, EveryFileRunsThroughItsEntry) {
  kiv::testing::ReplayCorpus(std::filesystem::path(KIV_PCTOOLS_FUZZ_CORPUS) / GetParam().corpus, GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(PcToolsFuzzTargets, CorpusReplay,
                         testing::Values(FuzzTarget{"menu", kiv::pctools::fuzz::NaviMenuRow},
                                         FuzzTarget{"message", kiv::pctools::fuzz::NaviMessageFile},
                                         FuzzTarget{"devinfo", kiv::pctools::fuzz::DeviceReport}),
                         kiv::testing::FuzzTargetName);

}  // namespace
