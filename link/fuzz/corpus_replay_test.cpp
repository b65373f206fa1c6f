// Committed fuzz corpus files replay through their entries in the normal build.
#include <filesystem>

#include "../../platform/tests/corpus_replay.h"
#include "fuzz_entries.h"

namespace {

using kiv::testing::FuzzTarget;

class CorpusReplay : public testing::TestWithParam<FuzzTarget> {};

TEST_P(CorpusReplay, EveryFileRunsThroughItsEntry) {
  kiv::testing::ReplayCorpus(std::filesystem::path(KIV_LINK_FUZZ_CORPUS) / GetParam().corpus, GetParam().entry);
}

INSTANTIATE_TEST_SUITE_P(LinkFuzzTargets, CorpusReplay,
                         testing::Values(FuzzTarget{"frame_parser", kiv::zly::fuzz::FrameParser},
                                         FuzzTarget{"script_compiler", kiv::zly::fuzz::ScriptCompiler},
                                         FuzzTarget{"usb_answers", kiv::zly::fuzz::UsbAnswers},
                                         FuzzTarget{"irda_device_list", kiv::zly::fuzz::IrdaDeviceList},
                                         FuzzTarget{"ias_answer", kiv::zly::fuzz::IasAnswer},
                                         FuzzTarget{"hostile_session", kiv::zly::fuzz::HostileSession}),
                         kiv::testing::FuzzTargetName);

}  // namespace
