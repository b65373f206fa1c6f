// Committed fuzz corpus files replay through their entries in the normal build.
#include <filesystem>

#include "../../../platform/tests/corpus_replay.h"
#include "fuzz_entries.h"

namespace {

using kiv::testing::FuzzTarget;

class KivDBCorpusReplay : public testing::TestWithParam<FuzzTarget> {};

TEST_P(KivDBCorpusReplay, EveryFileRunsThroughItsEntry) {
  kiv::testing::ReplayCorpus(std::filesystem::path(KIV_KIVDB_FUZZ_CORPUS) / GetParam().corpus, GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(KivDBFuzzTargets, KivDBCorpusReplay,
                         testing::Values(FuzzTarget{"request", kiv::db::fuzz::Request},
                                         FuzzTarget{"fill", kiv::db::fuzz::TemplateFill},
                                         FuzzTarget{"connect", kiv::db::fuzz::ConnectionMap},
                                         FuzzTarget{"csv", kiv::db::fuzz::CsvReader},
                                         FuzzTarget{"upload", kiv::db::fuzz::UploadPair}),
                         kiv::testing::FuzzTargetName);

}  // namespace
