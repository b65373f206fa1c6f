// Golden trees of the runtime's byte-exact files (record files, upload headers) below
// runtime/KivApp/tests/golden: a folder made by a test is compared with its golden folder file
// by file, byte by byte. KIV_WRITE_GOLDEN=<folder> writes the made trees there instead, for a
// reviewed update (diff -r against the golden folder). A made folder without files has no golden
// folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "terminal_fixture.h"

namespace kiv::app::testing {

inline std::map<std::string, std::string> TreeFiles(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[std::filesystem::relative(entry.path(), folder).generic_string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

inline void ExpectGoldenTree(const std::filesystem::path& made, const std::string& golden) {
  const std::map<std::string, std::string> files = TreeFiles(made);
  if (const char* write = std::getenv("KIV_WRITE_GOLDEN")) {
    for (const auto& [name, bytes] : files) {
      const std::filesystem::path target = std::filesystem::path(write) / golden / name;
      std::filesystem::create_directories(target.parent_path());
      std::ofstream(target, std::ios::binary) << bytes;
    }
    return;
  }
  const char* source = std::getenv("KIV_SOURCE_DIR");
  const std::filesystem::path folder =
      std::filesystem::path(source != nullptr ? source : KIV_SOURCE_DIR_DEFAULT) / "runtime/KivApp/tests/golden" / golden;
  // A case that leaves no file has no golden folder.
  const std::map<std::string, std::string> expected = TreeFiles(folder);
  for (const auto& [name, bytes] : expected) {
    const auto found = files.find(name);
    EXPECT_TRUE(found != files.end()) << golden << "/" << name << " was not made";
    if (found != files.end()) {
      EXPECT_EQ(found->second, bytes) << golden << "/" << name;
    }
  }
  for (const auto& [name, bytes] : files) EXPECT_EQ(expected.count(name), 1u) << golden << "/" << name << " is not golden";
}

}  // namespace kiv::app::testing
