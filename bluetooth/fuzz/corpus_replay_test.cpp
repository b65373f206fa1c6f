// Every committed corpus file goes through the fuzz entry in the normal build, so an input
// that once found a fault keeps being checked.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "driver_request_fuzz_entry.h"

namespace {

TEST(DriverRequestFuzzCorpus, EveryFileRunsThroughTheEntry) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(KIV_DRIVER_FUZZ_CORPUS))) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(radio::fuzz::ResolveRequest(bytes.data(), bytes.size()), 0);
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
