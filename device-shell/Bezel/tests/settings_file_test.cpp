#include "bezel/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <string>

#include "bezel_test_support.h"

namespace {

using bezel::testing::kIni;
using bezel::testing::kIniHost;
using bezel::testing::Utf16File;

class BezelSettingsFile : public bezel::testing::TerminalMachine {
 protected:
  std::pair<int, std::u16string> Read(const char16_t* section, const char16_t* key, std::int32_t size = 1024) {
    std::array<char16_t, 1024> out{};
    const int found = Bezel_GetProfileString(section, key, out.data(), size, u"dflt", kIni);
    return {found, out.data()};
  }
};

TEST_F(BezelSettingsFile, TheKeyIsTrimmedTheValueIsNot) {
  MakeFile(kIniHost, Utf16File(u8"X=before any section\r\n"
                               u8"[day]\r\n"
                               u8"  Format  = \"%M/%D\" \r\n"
                               u8"Empty=\r\n"
                               u8"lang=first\r\n"
                               u8"LANG=second\r\n"
                               u8"[DAY] \r\n"
                               u8"WEEKS=not in the section\r\n"
                               u8" [DAY]\r\n"
                               u8"TIME=not either\r\n"
                               u8"[Time]\r\n"
                               u8"X=after\rcut at the last CR\n"));
  struct Case {
    const char16_t* section;
    const char16_t* key;
    int found;
    std::u16string_view value;
  };
  const Case cases[] = {
      {u"DAY", u"FORMAT", 1, u" \"%M/%D\" "},  // blanks and quotes stay
      {u"DAY", u"EMPTY", 1, u""},
      {u"DAY", u"LANG", 1, u"first"},
      {u"DAY", u"WEEKS", 0, u"dflt"},
      {u"DAY", u"TIME", 0, u"dflt"},
      {u"TIME", u"X", 1, u"after"},
      {u"DAY", u"X", 0, u"dflt"},  // the line before the first header belongs to none
      {u"NONE", u"LANG", 0, u"dflt"},
  };
  for (const Case& c : cases) {
    const auto [found, value] = Read(c.section, c.key);
    EXPECT_EQ(found, c.found) << kiv::text::Utf16ToUtf8(c.key);
    EXPECT_EQ(value, c.value) << kiv::text::Utf16ToUtf8(c.key);
  }
  EXPECT_EQ(Read(u"DAY", u"LANG", 3).second, u"fi");  // cut to the buffer
}

TEST_F(BezelSettingsFile, EightBitFilesAreReadInTheCodePageAndLongLinesInPieces) {
  // CP932: 日本 is 93 FA 96 7B. The long line's rest would look like a key line.
  const std::string longLine = "A=" + std::string(1100, 'x') + "B=1";
  MakeFile(kIniHost, "[DAY]\r\nWEEKS=\x93\xFA,\x96\x7B\r\n" + longLine + "\r\n");
  EXPECT_EQ(Read(u"DAY", u"WEEKS").second, u"日,本");
  EXPECT_EQ(Read(u"DAY", u"A").second, std::u16string(1021, u'x'));
  EXPECT_EQ(Read(u"DAY", u"B"), std::make_pair(0, std::u16string(u"dflt")));
}

TEST_F(BezelSettingsFile, NumbersTakeTheLeadingDigits) {
  MakeFile(kIniHost, Utf16File(u8"[LINE]\r\nHEIGHT=24px\r\nWIDTH=wide\r\nXPOS= -7\r\n"));
  EXPECT_EQ(Bezel_GetProfileLong(u"LINE", u"HEIGHT", 20, kIni), 24);
  EXPECT_EQ(Bezel_GetProfileLong(u"LINE", u"WIDTH", 240, kIni), 0);
  EXPECT_EQ(Bezel_GetProfileLong(u"LINE", u"XPOS", 0, kIni), -7);
  EXPECT_EQ(Bezel_GetProfileLong(u"LINE", u"YPOS", 5, kIni), 5);
  EXPECT_EQ(Bezel_GetProfileLong(u"LINE", u"HEIGHT", 20, u"\\KIV\\BIN\\None.ini"), 20);
}

TEST_F(BezelSettingsFile, TheWriterReplacesTheKeyAndKeepsEveryOtherLine) {
  const std::string before = Utf16File(u8"[RESET]\r\n"
                                       u8"TIME=030000\r\n"
                                       u8"OLDTIME=20260101000000\r\n"
                                       u8"[OTHER]\r\n"
                                       u8"OLDTIME=stays\r\n"
                                       u8"odd\rline\r\n"
                                       u8"last line without end");
  MakeFile(kIniHost, before);
  ASSERT_EQ(Bezel_WriteProfileString(u"RESET", u"OLDTIME", u"20260105120000", kIni), 1);
  EXPECT_EQ(Content(kIniHost), Utf16File(u8"[RESET]\r\n"
                                         u8"TIME=030000\r\n"
                                         u8"OLDTIME=20260105120000\r\n"
                                         u8"[OTHER]\r\n"
                                         u8"OLDTIME=stays\r\n"
                                         u8"odd\rline\r\n"
                                         u8"last line without end\r\n"));
}

TEST_F(BezelSettingsFile, TheWriterNeverAddsAKeyAndReportsWhatItCouldNotWrite) {
  struct Case {
    const char* name;
    std::string file;
    const char16_t* value;
    bool readOnly;
  };
  const Case cases[] = {
      {"key absent", Utf16File(u8"[RESET]\r\nTIME=030000\r\n"), u"1", false},
      {"key in other case", Utf16File(u8"[RESET]\r\noldtime=1\r\n"), u"2", false},
      {"key with blanks", Utf16File(u8"[RESET]\r\nOLDTIME =1\r\n"), u"2", false},
      {"section in other case", Utf16File(u8"[reset]\r\nOLDTIME=1\r\n"), u"2", false},
      {"read-only file", Utf16File(u8"[RESET]\r\nOLDTIME=1\r\n"), u"2", true},
      {"line break in the value", Utf16File(u8"[RESET]\r\nOLDTIME=1\r\n"), u"2\r\n[GUARD]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto host = MakeFile(kIniHost, c.file);
    if (c.readOnly) ::chmod(host.c_str(), 0444);
    EXPECT_EQ(Bezel_WriteProfileString(u"RESET", u"OLDTIME", c.value, kIni), 0);
    EXPECT_EQ(Content(kIniHost), c.file);
    ::chmod(host.c_str(), 0644);
  }
  EXPECT_EQ(Bezel_WriteProfileString(u"RESET", u"OLDTIME", u"1", u"\\KIV\\BIN\\None.ini"), 0);
}

TEST_F(BezelSettingsFile, AnEightBitFileIsRewrittenAsUtf16WithEveryLine) {
  MakeFile(kIniHost, "[DAY]\nWEEKS=\x93\xFA,\x96\x7B\r\n[RESET]\r\nOLDTIME=\r\n;note");
  ASSERT_EQ(Bezel_WriteProfileString(u"RESET", u"OLDTIME", u"20260105120000", kIni), 1);
  EXPECT_EQ(Content(kIniHost), Utf16File(u8"[DAY]\r\nWEEKS=日,本\r\n[RESET]\r\nOLDTIME=20260105120000\r\n;note\r\n"));
  std::array<char16_t, 64> out{};
  Bezel_GetProfileString(u"DAY", u"WEEKS", out.data(), 64, u"", kIni);
  EXPECT_EQ(std::u16string(out.data()), u"日,本");
}

}  // namespace
