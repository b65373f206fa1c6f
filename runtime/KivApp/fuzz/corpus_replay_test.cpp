// Committed fuzz corpus files replay through their entries in the normal build.
#include <filesystem>

#include "../../../platform/tests/corpus_replay.h"
#include "fuzz_entries.h"

namespace {

using kiv::testing::FuzzTarget;

class RuntimeCorpusReplay : public testing::TestWithParam<FuzzTarget> {};

TEST_P(RuntimeCorpusReplay, EveryFileRunsThroughItsEntry) {
  kiv::testing::ReplayCorpus(std::filesystem::path(KIV_RUNTIME_FUZZ_CORPUS) / GetParam().corpus, GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(RuntimeFuzzTargets, RuntimeCorpusReplay,
                         testing::Values(FuzzTarget{"ini_reader", kiv::app::fuzz::IniReader},
                                         FuzzTarget{"master_file", kiv::app::fuzz::MasterFile},
                                         FuzzTarget{"record_store", kiv::app::fuzz::RecordStore},
                                         FuzzTarget{"dialog_builder", kiv::app::fuzz::DialogBuilder},
                                         FuzzTarget{"scan_definitions", kiv::app::fuzz::ScanDefinitions},
                                         FuzzTarget{"protected_text", kiv::app::fuzz::ProtectedText},
                                         FuzzTarget{"card_replies", kiv::app::fuzz::CardReplies}),
                         kiv::testing::FuzzTargetName);

}  // namespace
