// The working script made from a transfer script, and link command files as scripts.
#include "kivlink/link_scripts.h"

#include <gtest/gtest.h>

#include <string>

namespace kiv::link {
namespace {

TEST(WorkingScript, FolderReplacesTheFirstMarkerOfEachPieceAndTheBuzzerEndsIt) {
  struct Case {
    const char* name;
    std::string source;
    std::string expected;
  };
  const std::string longLine = "/SO \"" + std::string(260, 'a') + "%CD%\" x";
  const Case cases[] = {
      {"TwoMarkers", "/SO %CD%\\a.txt %CD%\\b\r\n", "/SO C:\\Kiv\\a.txt %CD%\\b\r\n/B"},
      {"LastLineWithoutEnd", "/DO \\x\\*\r\n/SO a \\x", "/DO \\x\\*\r\n/SO a \\x/B"},
      {"LineFeedsOnly", "/B\n/P hi\n", "/B\r\n/P hi\r\n/B"},
      {"Empty", "", "/B"},
      // The marker in the second 259-character piece of a long line is replaced there.
      {"LongLine", longLine, "/SO \"" + std::string(260, 'a') + "C:\\Kiv\" x/B"},
      // Bytes of the code page pass unchanged; a lone CR stays.
      {"Bytes", "/P \x83\x41\r\r\n", "/P \x83\x41\r\r\n/B"},
  };
  for (const Case& c : cases) EXPECT_EQ(PrepareWorkingScript(c.source, "C:\\Kiv"), c.expected) << c.name;
}

TEST(CommandFile, VerbsBecomeSendsEndingWithTheBuzzer) {
  const auto mt = TranslateCommandFile("FUNC,BACKLIGHT\r\nMKDIR,\\App\\MT\r\nPC2CEEX,C:\\Data\\MT\\Items.txt,\\App\\MT\r\n",
                                       "C:\\Kiv\\VUVUDUZ\\~APP");
  ASSERT_TRUE(mt);
  EXPECT_EQ(mt->script,
            "/Q \"BACKLIGHT\"\r\n/K \"\\App\\MT\"\r\n/SO \"C:\\Data\\MT\\Items.txt\" \"\\App\\MT\"\r\n/B\r\n");
  EXPECT_TRUE(mt->staged.empty());

  const auto wlan = TranslateCommandFile(
      "MKDIR,\\FlashDisk\\System Settings\r\nPC2CE,C:\\Data\\wlancfg.ini,\\FlashDisk\\System Settings\\wlancfg.ini\r\n"
      "PC2CE,C:\\Data\\a.ini,\\App\\b.ini\r\nPC2CE,C:\\Data\\c.ini,\\App\\X\\b.ini\r\nPC2CE,C:\\Data\\root.ini,\\root.ini\r\n",
      "C:\\S");
  ASSERT_TRUE(wlan);
  EXPECT_EQ(wlan->script,
            "/K \"\\FlashDisk\\System Settings\"\r\n"
            "/SO \"C:\\Data\\wlancfg.ini\" \"\\FlashDisk\\System Settings\"\r\n"
            "/SO \"C:\\S\\1\\b.ini\" \"\\App\"\r\n"
            "/SO \"C:\\S\\2\\b.ini\" \"\\App\\X\"\r\n"
            "/SO \"C:\\Data\\root.ini\" \"\\\"\r\n"
            "/B\r\n");
  ASSERT_EQ(wlan->staged.size(), 2u);
  EXPECT_EQ(wlan->staged[0].from, "C:\\Data\\a.ini");
  EXPECT_EQ(wlan->staged[0].copy, "C:\\S\\1\\b.ini");
  EXPECT_EQ(wlan->staged[1].copy, "C:\\S\\2\\b.ini");

  // A trail byte 0x5C of a double-byte character is no separator.
  const auto sjis = TranslateCommandFile("PC2CE,C:\\a.txt,\\\x83\x5C\\a.txt\r\n", "C:\\S");
  ASSERT_TRUE(sjis);
  EXPECT_EQ(sjis->script, "/SO \"C:\\a.txt\" \"\\\x83\x5C\"\r\n/B\r\n");
}

TEST(CommandFile, LinesTheScriptCannotCarryAreRefused) {
  const char* refused[] = {
      "COPY,a,b\r\n",                    // unknown verb
      "PC2CEEX,C:\\a.txt\r\n",           // a field missing
      "PC2CEEX,C:\\a.txt,\\x,\\y\r\n",   // one too many
      "PC2CEEX,C:\\a.txt,\r\n",          // empty field
      "PC2CEEX,C:\\a\".txt,\\x\r\n",     // a quote would end the name
      "PC2CEEX,C:\\a.txt,\\x /DO \\*\r\n",  // a slash would start a command
      "PC2CE,C:\\a.txt,\\x\\\r\n",       // no terminal file name
      "FUNC\r\n",
      "FUNC,HCOPY::\\x\r\n",             // would reach the terminal as a name and an argument
      "FUNC,Sys SoftReset /DO \\*\r\n",  // a slash would start a command
  };
  for (const char* line : refused) EXPECT_FALSE(TranslateCommandFile(line, "C:\\S")) << line;
  EXPECT_EQ(TranslateCommandFile("\r\n\r\n", "C:\\S")->script, "/B\r\n");
}

}  // namespace
}  // namespace kiv::link
