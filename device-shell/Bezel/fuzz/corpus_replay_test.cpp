// Every committed corpus file goes through its fuzz entry in the normal build, so an input that
// once found a fault keeps being checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bezel_fuzz_entry.h"

namespace {

void ReplayCorpus(const std::filesystem::path& folder, int (*entry)(const std::uint8_t*, std::size_t)) {
  int files = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    if (!file.is_regular_file()) continue;
    SCOPED_TRACE(file.path().string());
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(entry(bytes.data(), bytes.size()), 0);
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST(BezelFuzzCorpus, SettingsFilesRunThroughTheEntry) {
  ReplayCorpus(KIV_BEZEL_FUZZ_CORPUS "/settings", bezel::fuzz::SettingsFile);
}

TEST(BezelFuzzCorpus, DatesRunThroughTheEntry) { ReplayCorpus(KIV_BEZEL_FUZZ_CORPUS "/date", bezel::fuzz::FormatDate); }

}  // namespace
