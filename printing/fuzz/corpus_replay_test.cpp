// Every committed corpus file goes through its fuzz entry in the normal build, so an input that
// once found a fault keeps being checked.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "printing_fuzz_entry.h"

namespace {

template <typename Entry>
void Replay(const char* folder, Entry entry) {
  int files = 0;
  for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(folder))) {
    if (!file.is_regular_file()) continue;
    SCOPED_TRACE(file.path().string());
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(entry(bytes.data(), bytes.size()), 0);
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST(PrintingFuzzCorpus, SubstitutionFilesRunThroughTheEntry) {
  Replay(KIV_PRINTING_FUZZ_CORPUS "/substitution", printing::fuzz::SubstituteLine);
}

TEST(PrintingFuzzCorpus, StatusFilesRunThroughTheEntry) {
  Replay(KIV_PRINTING_FUZZ_CORPUS "/status", printing::fuzz::StatusAnswer);
}

TEST(PrintingFuzzCorpus, MessageFilesRunThroughTheEntry) {
  Replay(KIV_PRINTING_FUZZ_CORPUS "/message_file", printing::fuzz::MessageFile);
}

TEST(PrintingFuzzCorpus, TemplateLinesRunThroughTheEntry) {
  Replay(KIV_PRINTING_FUZZ_CORPUS "/template_line", printing::fuzz::TemplateLine);
}

TEST(PrintingFuzzCorpus, FieldDefinitionFilesRunThroughTheEntry) {
  Replay(KIV_PRINTING_FUZZ_CORPUS "/field_definitions", printing::fuzz::FieldDefinitions);
}

}  // namespace
