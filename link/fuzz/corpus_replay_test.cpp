// Every committed fuzz corpus file goes through its target's entry function in the normal
// build, so inputs that once found a fault keep being checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_entries.h"

namespace {

std::vector<std::filesystem::path> CorpusFiles(const char* target) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KIV_LINK_FUZZ_CORPUS) / target)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Target {
  const char* corpus;
  int (*entry)(const std::uint8_t*, std::size_t);
};

class CorpusReplay : public testing::TestWithParam<Target> {};

TEST_P(CorpusReplay, EveryFileRunsThroughItsEntry) {
  const auto files = CorpusFiles(GetParam().corpus);
  ASSERT_FALSE(files.empty()) << GetParam().corpus;
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const auto bytes = ReadAll(file);
    EXPECT_EQ(GetParam().entry(bytes.data(), bytes.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(LinkFuzzTargets, CorpusReplay,
                         testing::Values(Target{"frame_parser", kiv::zly::fuzz::FrameParser},
                                         Target{"script_compiler", kiv::zly::fuzz::ScriptCompiler},
                                         Target{"usb_answers", kiv::zly::fuzz::UsbAnswers},
                                         Target{"irda_device_list", kiv::zly::fuzz::IrdaDeviceList},
                                         Target{"ias_answer", kiv::zly::fuzz::IasAnswer}),
                         [](const testing::TestParamInfo<Target>& info) { return std::string(info.param.corpus); });

}  // namespace
