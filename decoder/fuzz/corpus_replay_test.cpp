// Every committed fuzz corpus file goes through the entry in the normal build, so inputs that
// once found a fault keep being checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "request_fuzz_entry.h"

namespace {

TEST(DecoderFuzzCorpus, EveryFileRunsThroughTheRequestEntry) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KIV_DECODER_FUZZ_CORPUS)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(kiv::lzr::fuzz::Request(bytes.data(), bytes.size()), 0);
    ++files;
  }
  EXPECT_GT(files, 0u);
}

}  // namespace
