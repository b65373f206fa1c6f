/*
 * Exercises cabinet writing and reading on real files in a fresh folder for each test. Round trips
 * are checked against our own reader and against cabextract, and a cabinet made by the gcab
 * command is read as well, so both tools must be installed. The remaining tests feed damaged bytes
 * and unusable paths.
 */
#include "setup/cabinet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

namespace kiv::setup {
namespace {

namespace fs = std::filesystem;

class CabinetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kiv-cabinet-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::vector<std::uint8_t> ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static int Run(const std::string& command) { return std::system(command.c_str()); }

  fs::path dir_;
};

// Members across an MSZIP block (32 KiB), incompressible bytes, an empty one and a non-ASCII name.
std::vector<CabinetMember> SampleMembers() {
  // Laid end to end the members make 170005 bytes, which is six blocks. The noise starts at byte
  // 100000, 1696 bytes into the fourth block, so one block holds parts of two members.
  std::vector<CabinetMember> members;
  members.push_back({"KivApp.exe", std::vector<std::uint8_t>(100000, 'A')});
  // The fixed seed gives the same noise on every call, which lets the damage test compare against
  // a newly made sample.
  std::mt19937 random(7);
  std::vector<std::uint8_t> noise(70000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  members.push_back({"LzrMw.dll", noise});
  members.push_back({"empty.ini", {}});
  members.push_back({"\xe8\xa8\xad\xe5\xae\x9a.ini", {'x', '=', '1', '\r', '\n'}});
  return members;
}

TEST_F(CabinetTest, WrittenCabinetReadsBackAndExtractsWithCabextract) {
  const auto members = SampleMembers();
  std::string error;
  ASSERT_TRUE(WriteCabinet(dir_ / "App.CAB", members, &error)) << error;
  EXPECT_FALSE(fs::exists(dir_ / "App.CAB.kivtmp"));

  const auto read = ReadCabinetFile(dir_ / "App.CAB", &error);
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(read->size(), members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ((*read)[i].name, members[i].name);
    EXPECT_EQ((*read)[i].bytes, members[i].bytes) << members[i].name;
  }

  // An independent reader agrees on every member's bytes.
  ASSERT_EQ(Run("cabextract -q -d '" + (dir_ / "out").string() + "' '" + (dir_ / "App.CAB").string() + "'"), 0);
  for (const auto& member : members) EXPECT_EQ(ReadAll(dir_ / "out" / member.name), member.bytes) << member.name;
}

TEST_F(CabinetTest, ReadsACabinetAnotherToolMade) {
  // The unnamed stream is destroyed at the end of the statement, so the file is flushed and closed
  // before gcab runs.
  std::ofstream(dir_ / "a.txt") << "first file";
  std::ofstream(dir_ / "b.txt") << std::string(5000, 'b');
  ASSERT_EQ(Run("cd '" + dir_.string() + "' && gcab -c -z -n other.cab a.txt b.txt"), 0);
  std::string error;
  const auto read = ReadCabinetFile(dir_ / "other.cab", &error);
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0].name, "a.txt");
  EXPECT_EQ(std::string((*read)[0].bytes.begin(), (*read)[0].bytes.end()), "first file");
  EXPECT_EQ((*read)[1].bytes.size(), 5000u);
}

TEST_F(CabinetTest, DamagedCabinetsAreRefused) {
  std::string error;
  ASSERT_TRUE(WriteCabinet(dir_ / "App.CAB", SampleMembers(), &error)) << error;
  const auto whole = ReadAll(dir_ / "App.CAB");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases{
      {"empty", {}},
      {"not a cabinet", {'M', 'Z', 0, 0, 1, 2, 3}},
      {"header only", {whole.begin(), whole.begin() + 40}},
      {"cut in the data", {whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)}},
  };
  auto flipped = whole;
  flipped[flipped.size() - 100] ^= 0xFF;  // inside the compressed noise member
  cases.push_back({"damaged data", flipped});
  for (const auto& c : cases) {
    // Cleared so that a reason left by an earlier case cannot satisfy the check below.
    error.clear();
    const auto read = ReadCabinet(c.bytes, &error);
    // A case passes when the read is refused, or when the result is not four members with the
    // noise intact. The size test comes first so that index 1 is touched only when it exists.
    EXPECT_FALSE(read && read->size() == 4 && (*read)[1].bytes == SampleMembers()[1].bytes) << c.what;
    if (!read) {
      EXPECT_FALSE(error.empty()) << c.what;
    }
  }
}

TEST_F(CabinetTest, MissingFileAndUnwritableFolderFail) {
  std::string error;
  EXPECT_FALSE(ReadCabinetFile(dir_ / "none.CAB", &error));
  // The parent folders do not exist and are not created, so this already fails at opening the
  // temporary file.
  EXPECT_FALSE(WriteCabinet(dir_ / "no" / "such" / "App.CAB", SampleMembers(), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kiv::setup
