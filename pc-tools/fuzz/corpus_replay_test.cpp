// Every committed fuzz corpus file goes through its entry function in the normal build, so
// inputs that once found a fault keep being checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_entries.h"

namespace {

TEST(PcToolsCorpusReplay, EveryCorpusFileRunsThroughItsEntry) {
  const struct {
    const char* folder;
    int (*entry)(const std::uint8_t*, std::size_t);
  } targets[] = {
      {"menu", kiv::pctools::fuzz::NaviMenuRow},
      {"message", kiv::pctools::fuzz::NaviMessageFile},
      {"devinfo", kiv::pctools::fuzz::DeviceReport},
  };
  for (const auto& target : targets) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KIV_PCTOOLS_FUZZ_CORPUS) / target.folder)) {
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      EXPECT_EQ(target.entry(bytes.data(), bytes.size()), 0);
      ++files;
    }
    EXPECT_GT(files, 0) << target.folder;
  }
}

}  // namespace
