#include "setup/version_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kiv::setup {
namespace {

TEST(CabinetVersion, ReadsTheNumberBetweenTheFirstTwoPoints) {
  struct Case {
    std::u16string name;
    std::optional<std::int32_t> version;
  };
  const Case cases[] = {
      {u"Lib.102.CAB", 102},
      {u"Vorq_App.7.ARMV4I.CAB", 7},
      {u"Lib", 0},                  // no point: version 0
      {u"Lib.CAB", std::nullopt},   // "CAB" is no integer
      {u"Lib..CAB", 0},             // empty text between the points
      {u"Lib.1x.CAB", std::nullopt},
      {u"Lib.-3.CAB", -3},
      {u"Lib.99999999999.CAB", INT32_MAX},  // saturates as the system's parser does
  };
  for (const auto& c : cases) EXPECT_EQ(CabinetVersion(c.name), c.version) << std::string(c.name.begin(), c.name.end());
}

TEST(CabinetVersion, PatternCoversEveryVersionOfTheName) {
  EXPECT_EQ(CabinetVersionPattern(u"Lib.102.CAB"), u"Lib.*.CAB");
  EXPECT_EQ(CabinetVersionPattern(u"Lib"), u"Lib.*.CAB");
}

TEST(CompareVersion, ComparesFourPartsInOrder) {
  struct Case {
    std::u16string a, b;
    int result;
  };
  const Case cases[] = {
      {u"1.2.0.0", u"1.10.0.0", -1},  // numbers, not text
      {u"1.10.0.0", u"1.2.0.0", 1},
      {u"1, 2, 0, 0", u"1.2.0.0", 0},  // blanks and commas cut as points do
      {u"1.2", u"1.2.0.0", 0},         // missing parts are 0
      {u"2.0.0.0", u"1.65535.65535.65535", 1},
      {u"1.65536.0.0", u"1.1.0.0", 1},  // a part above 16 bits is not wrapped
      {u"1.0.0.70000", u"1.0.1.0", -1}, // nor carried into the part before it
      {u"1.0.0.0.9", u"1.0.0.0", 0},    // a fifth part is not read
      {u"", u"0.0.0.0", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareVersion(c.a, c.b), c.result)
        << std::string(c.a.begin(), c.a.end()) << " vs " << std::string(c.b.begin(), c.b.end());
  }
}

TEST(PackVersion, ParsesMajorPointTwoDigitMinor) {
  struct Case {
    std::u16string text;
    std::optional<std::uint32_t> number;
  };
  const Case cases[] = {
      {u"1.01", 101}, {u"3.00", 300}, {u"12.34", 1234}, {u"9999.99", 999999},
      {u"1.1", std::nullopt}, {u"1.001", std::nullopt}, {u".01", std::nullopt}, {u"10000.01", std::nullopt},
      {u"1,01", std::nullopt}, {u"1.0a", std::nullopt}, {u"", std::nullopt}, {u"1.01 ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PackVersionNumber(c.text), c.number) << std::string(c.text.begin(), c.text.end());
}

TEST(PackVersion, NewerOnlyOverALowerRecordedVersion) {
  struct Case {
    std::optional<std::u16string> installed;
    std::u16string pack;
    bool newer;
  };
  const Case cases[] = {
      {u"1.01", u"1.01", false},
      {u"1.00", u"1.01", true},
      {std::nullopt, u"1.01", true},
      {u"2.00", u"1.01", false},
      {u"1.1", u"1.01", false},   // a malformed record is not older
      {u"", u"1.01", false},
      {std::nullopt, u"1.1", false},  // nor is a malformed pack text newer
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PackIsNewer(c.installed, c.pack), c.newer)
        << (c.installed ? std::string(c.installed->begin(), c.installed->end()) : "none");
  }
}

}  // namespace
}  // namespace kiv::setup
