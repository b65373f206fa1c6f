// Every committed fuzz corpus file goes through its target's entry function in the normal
// build, so inputs that once found a fault keep being checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_entries.h"

namespace {

struct Target {
  const char* corpus;
  int (*entry)(const std::uint8_t*, std::size_t);
};

class RuntimeCorpusReplay : public testing::TestWithParam<Target> {};

TEST_P(RuntimeCorpusReplay, EveryFileRunsThroughItsEntry) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KIV_RUNTIME_FUZZ_CORPUS) /
                                                               GetParam().corpus)) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(GetParam().entry(bytes.data(), bytes.size()), 0);
    ++files;
  }
  EXPECT_GT(files, 0) << GetParam().corpus;
}

INSTANTIATE_TEST_SUITE_P(RuntimeFuzzTargets, RuntimeCorpusReplay,
                         testing::Values(Target{"ini_reader", kiv::app::fuzz::IniReader},
                                         Target{"master_file", kiv::app::fuzz::MasterFile},
                                         Target{"record_store", kiv::app::fuzz::RecordStore},
                                         Target{"dialog_builder", kiv::app::fuzz::DialogBuilder},
                                         Target{"scan_definitions", kiv::app::fuzz::ScanDefinitions},
                                         Target{"protected_text", kiv::app::fuzz::ProtectedText},
                                         Target{"card_replies", kiv::app::fuzz::CardReplies}),
                         [](const testing::TestParamInfo<Target>& info) { return std::string(info.param.corpus); });

}  // namespace
