// Every committed fuzz corpus file of the menu goes through its target's entry function in the
// normal build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "menu_fuzz_entries.h"

namespace {

struct Target {
  const char* corpus;
  int (*entry)(const std::uint8_t*, std::size_t);
};

class MenuCorpusReplay : public testing::TestWithParam<Target> {};

TEST_P(MenuCorpusReplay, EveryFileRunsThroughItsEntry) {
  int files = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(KIV_MENU_FUZZ_CORPUS) / GetParam().corpus)) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(GetParam().entry(bytes.data(), bytes.size()), 0);
    ++files;
  }
  EXPECT_GT(files, 0) << GetParam().corpus;
}

INSTANTIATE_TEST_SUITE_P(MenuFuzzTargets, MenuCorpusReplay,
                         testing::Values(Target{"result_file", kiv::menu::fuzz::ResultFile},
                                         Target{"menu_page", kiv::menu::fuzz::MenuPage}),
                         [](const testing::TestParamInfo<Target>& info) { return std::string(info.param.corpus); });

}  // namespace
