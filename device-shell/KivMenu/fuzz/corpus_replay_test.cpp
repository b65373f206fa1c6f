// Committed fuzz corpus files replay through their entries in the normal build.
#include <filesystem>

#include "../../../platform/tests/corpus_replay.h"
#include "menu_fuzz_entries.h"

namespace {

using kiv::testing::FuzzTarget;

class MenuCorpusReplay : public testing::TestWithParam<FuzzTarget> {};

TEST_P(MenuCorpusReplay, EveryFileRunsThroughItsEntry) {
  kiv::testing::ReplayCorpus(std::filesystem::path(KIV_MENU_FUZZ_CORPUS) / GetParam().corpus, GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(MenuFuzzTargets, MenuCorpusReplay,
                         testing::Values(FuzzTarget{"result_file", kiv::menu::fuzz::ResultFile},
                                         FuzzTarget{"menu_page", kiv::menu::fuzz::MenuPage}),
                         kiv::testing::FuzzTargetName);

}  // namespace
