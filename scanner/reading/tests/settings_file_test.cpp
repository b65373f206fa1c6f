#include "lzrreading/settings_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using kiv::lzr::IniValues;

bool AllSupported(std::int32_t) { return true; }
bool NoneSupported(std::int32_t) { return false; }

IniValues Defaults() {
  kiv::lzr::LzrCustomise customise{};
  return kiv::lzr::ValuesOf(kiv::lzr::DefaultLzrOptions(), customise);
}

std::string Golden(const char* name) {
  std::ifstream in(std::string(KIV_READING_GOLDEN) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SettingsFile, DefaultsWriteTheGoldenFile) {
  const std::string text = kiv::lzr::SettingsText(kiv::lzr::SettingsKeys(), Defaults(), &AllSupported);
  EXPECT_EQ(text, Golden("LZRDRV.ini"));
  EXPECT_TRUE(text.starts_with("#VR-Q3Laser LzrMw.dll Version 1.07.005\r\n[Readable Bar Code]\r\nREADCODE=131071\r\n"
                               "\r\n[CODE 39 Option]\r\n"));
}

TEST(SettingsFile, UnsupportedFeaturesAndOldAliasesAreNotWritten) {
  const std::string text = kiv::lzr::SettingsText(kiv::lzr::SettingsKeys(), Defaults(), &NoneSupported);
  for (const char* gone : {"GAIN=", "FILTERMODE=", "LEARNING=", "BARWIDTH=", "WPCA_MIN=", "Counnter"})
    EXPECT_EQ(text.find(gone), std::string::npos) << gone;
  EXPECT_NE(text.find("\r\n[Scan Time Option]\r\nSCANTIME=3\r\n\r\n[Scanning Key Option]"), std::string::npos);
  EXPECT_EQ(text.find("[Vibrator"), std::string::npos) << "a section whose keys all went is not written";
}

TEST(SettingsFile, WrittenValuesReadBackUnchanged) {
  IniValues values = Defaults();
  values[0] = 0xFFFFFFFFu;  // written signed it would come back as 1
  values[99] = 511;
  values[104] = 8;
  const std::string text = kiv::lzr::SettingsText(kiv::lzr::SettingsKeys(), values, &AllSupported);
  IniValues back{};
  ASSERT_EQ(kiv::lzr::ParseSettingsText(text, kiv::lzr::SettingsKeys(), back), 0);
  EXPECT_EQ(back, values);
}

struct ReadCase {
  const char* name;
  std::string text;
  std::int32_t result;
  std::size_t value;    // index checked
  std::uint32_t expected;
};

TEST(SettingsFile, ReaderRules) {
  const ReadCase cases[] = {
      {"minus sign skipped", "[CODE 39 Option]\r\nCODE39_MIN=-3\r\n", 0, 1, 3},
      {"old section feeds the code mask", "[SCAN Support CODE]\r\nREADMODE=4097\r\n", 0, 0, 4097},
      {"old section leaves the read mode", "[SCAN Support CODE]\r\nREADMODE=4097\r\n", 0, 86, 1},
      {"misspelt old section", "[Comp Counnter Option]\r\nCMPCNT=5\r\n", 0, 93, 5},
      {"old prefix", "[UPC Option]\r\nUPC_CHKD=0\r\n", 0, 29, 0},
      {"last line without line end", "[Read Mode Option]\r\nREADMODE=3", 0, 86, 1},
      {"key before any section", "READMODE=3\r\n[Read Mode Option]\r\n", 0, 86, 1},
      {"known key, other section", "[Gain Option]\r\nREADMODE=3\r\n", 0, 86, 1},
      {"sections are case-sensitive", "[read mode option]\r\nREADMODE=3\r\n", 0, 86, 1},
      {"no digits is 0", "[Read Mode Option]\r\nREADMODE=x\r\n", 0, 86, 0},
      {"byte field refuses 256", "[Read Mode Option]\r\nREADMODE=256\r\n", 0, 86, 1},
      {"32 bits refuse more", "[Comp Counter Option]\r\nCMPCNT=4294967296\r\n", 0, 93, 3},
      {"short lines are comments", "[Read Mode Option]\r\nA=1\r\n#READMODE=2\r\nREADMODE=4\r\n", 0, 86, 4},
      {"section without ]", "[Read Mode Option]\r\nREADMODE=2\r\n[Gain Option\r\nGAIN=3\r\n", -2, 86, 2},
      {"line without =", "[Read Mode Option]\r\nREADMODE=2\r\nREADMODE 5\r\n", -2, 86, 2},
      {"key over 255", "[Read Mode Option]\r\n" + std::string(256, 'K') + "=1\r\n", -2, 86, 1},
      {"256 digits", "[Read Mode Option]\r\nREADMODE=" + std::string(256, '0') + "\r\n", -2, 86, 1},
      {"1024 characters without line end", "[Read Mode Option]\r\nREADMODE=2\r\n" + std::string(1024, '#'), -2, 86, 2},
      {"1023 and a line end", "[Read Mode Option]\r\nREADMODE=2\r\n" + std::string(1022, '#') + "\n", 0, 86, 2},
  };
  for (const ReadCase& c : cases) {
    IniValues values = Defaults();
    EXPECT_EQ(kiv::lzr::ParseSettingsText(c.text, kiv::lzr::SettingsKeys(), values), c.result) << c.name;
    EXPECT_EQ(values[c.value], c.expected) << c.name;
  }
}

TEST(SettingsFile, PluginKeysHaveNoSections) {
  std::array<std::uint32_t, kiv::lzr::kPluginValueCount> values{};
  const std::string text = "[Anything]\r\nCODE1_ENABLE=1\r\nCODE8_RETURN=2147483648\r\nCODE9_MIN=4\r\n";
  ASSERT_EQ(kiv::lzr::ParseSettingsText(text, kiv::lzr::PluginKeys(), values), 0);
  EXPECT_EQ(values[0], 1u);
  EXPECT_EQ(values[55], 0x80000000u);
}

TEST(SettingsFile, RecordValuesKeepTheReservedBytes) {
  kiv::lzr::LzrOptions options = kiv::lzr::DefaultLzrOptions();
  kiv::lzr::LzrCustomise customise{};
  customise.opaque[7] = 0x5A;
  customise.barWidth = 4;
  IniValues values = kiv::lzr::ValuesOf(options, customise);
  EXPECT_EQ(values[104], 4u);
  values[6] = 0x1234;  // NW-7 MIN: a byte field takes the low byte
  values[105] = 2;
  kiv::lzr::ApplyValues(values, options, customise);
  EXPECT_EQ(options.Code(kiv::lzr::Symbology::Nw7).min, 0x34);
  EXPECT_EQ(options.reservedGroups[0], 0xFF);
  EXPECT_EQ(customise.opaque[7], 0x5A);
  EXPECT_EQ(customise.marginCheck, 2u);
}

}  // namespace
