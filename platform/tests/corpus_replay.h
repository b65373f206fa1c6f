// Fuzz corpora in the normal build: every committed corpus file goes through its target's entry
// function, so an input that once found a fault keeps being checked.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kiv::testing {

using FuzzEntry = int (*)(const std::uint8_t*, std::size_t);

// Runs each file of the folder, in name order, through the entry; a non-zero result or a folder
// without files fails the test.
inline void ReplayCorpus(const std::filesystem::path& folder, FuzzEntry entry) {
  std::vector<std::filesystem::path> files;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    if (file.is_regular_file()) files.push_back(file.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << folder;
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(entry(bytes.data(), bytes.size()), 0);
  }
}

// A corpus folder below a corpus root and its entry, for a suite over several targets; the folder
// names the case.
struct FuzzTarget {
  const char* corpus;
  FuzzEntry entry;
};
inline std::string FuzzTargetName(const ::testing::TestParamInfo<FuzzTarget>& info) { return info.param.corpus; }

}  // namespace kiv::testing
