// Every committed corpus file goes through its fuzz entry in the normal build, so an input that
// once found a fault keeps being checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "kivbc_fuzz_entry.h"

namespace {

void Replay(const std::filesystem::path& corpus, int (*entry)(const std::uint8_t*, std::size_t)) {
  int files = 0;
  for (const auto& file : std::filesystem::directory_iterator(corpus)) {
    if (!file.is_regular_file()) continue;
    SCOPED_TRACE(file.path().string());
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(entry(bytes.data(), bytes.size()), 0);
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST(KivBCFuzzCorpus, WidthListFilesRunThroughTheEntry) {
  Replay(std::filesystem::path(KIVBC_FUZZ_CORPUS) / "width_list", kiv::kivbc::fuzz::WidthList);
}

TEST(KivBCFuzzCorpus, EncoderFilesRunThroughTheEntry) {
  Replay(std::filesystem::path(KIVBC_FUZZ_CORPUS) / "encoders", kiv::kivbc::fuzz::Encoders);
}

}  // namespace
