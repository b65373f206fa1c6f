// The installer's decisions: the command line, the language probe, the device report's values
// and the prepared script they make (golden), and the reports no script may be made from.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../../../platform/tests/temp_machine.h"
#include "kivinst/device_setup.h"
#include "platform/text/text.h"

namespace kiv::inst {
namespace {

namespace fs = std::filesystem;
using kiv::text::Utf16ToUtf8;
constexpr char16_t kFolder[] = u"C:\\Kiv\\VUVUDUZ";

TEST(InstallerMode, OnlyTheFirstArgumentCounts) {
  struct Case {
    const char16_t* argument;
    bool stepMode;
    int step;
    const char* script;
  };
  const Case cases[] = {
      {nullptr, true, 0, ""},         {u"1", false, 1, ""},          {u"2", false, 2, ""},
      {u"7", false, 7, ""},           {u"word", false, 0, ""},       {u"12abc", false, 12, ""},
      {u"my.scr", false, 99, "my.scr"}, {u"SETUP.TXT", false, 99, "SETUP.TXT"}, {u"a.Scr", false, 99, "a.Scr"},
      {u"scr", false, 0, ""},
  };
  for (const Case& c : cases) {
    std::u16string argument = c.argument ? c.argument : u"";
    const Mode mode = ModeFor(c.argument ? &argument : nullptr);
    EXPECT_EQ(mode.stepMode, c.stepMode) << Utf16ToUtf8(argument);
    EXPECT_EQ(mode.step, c.step) << Utf16ToUtf8(argument);
    EXPECT_EQ(Utf16ToUtf8(mode.script), c.script) << Utf16ToUtf8(argument);
  }
}

TEST(InstallerProbe, QueriesGoOnUntilOneAnswersAndTheScriptNameFollows) {
  struct Case {
    int kind;
    bool found;
    const char* language;
    const char* system;
    int next;
  };
  const Case cases[] = {
      {1, true, "0411", "", 0}, {1, false, "", "", 2},     {2, true, "0411", "", 0}, {2, false, "", "", 3},
      {3, true, "0804", "", 0}, {3, false, "0409", "", 0}, {4, true, "", "WM", 0},   {4, false, "", "CE", 0},
  };
  for (const Case& c : cases) {
    const ProbeStep step = ProbeAfter(c.kind, c.found);
    EXPECT_EQ(Utf16ToUtf8(step.language), c.language) << c.kind << c.found;
    EXPECT_EQ(Utf16ToUtf8(step.system), c.system) << c.kind << c.found;
    EXPECT_EQ(step.nextQuery, c.next) << c.kind << c.found;
  }
}

TEST(InstallerReport, TextsThatCouldChangeAScriptLineAreRefused) {
  struct Case {
    const char16_t* value;
    bool safe;
  };
  const Case cases[] = {
      {u"", true},          {u"PocketPC", true},   {u"Windows CE 6.0", true}, {u"x.y_z-1", true},
      {u"a\" /C \"b", false}, {u"a/b", false},     {u"a\\b", false},          {u"C:", false},
      {u"*", false},        {u"a?", false},        {u"a\tb", false},          {u"a\x7F", false},
      {u"..", false},       {u"a..b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeDeviceText(c.value), c.safe) << Utf16ToUtf8(c.value);
}

class DeviceReport : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
    MakeDir("C/Kiv/VUVUDUZ/en");
  }
  kiv::kivzly::ScriptMacros Macros() {
    kiv::kivzly::ScriptMacros m;
    m.programFolder = kFolder;
    return m;
  }
};

TEST_F(DeviceReport, ValuesBecomeNumbersAndThePreparedScriptEqualsTheGoldenOne) {
  MakeFile("C/Kiv/VUVUDUZ/DevInfo.ini",
           "[DEVICE]\r\nMODEL=00042\r\nOSLANGID=0x0411\r\nLANGID=0x411\r\nUSERLANGID=0x0409\r\nLCID=0x0411\r\n"
           "USERLCID=junk\r\nPLATFORMTYPE=PocketPC\r\n[REG_PLATFORM]\r\nEDITION=Professional\r\n");
  kiv::kivzly::ScriptMacros m = Macros();
  EXPECT_EQ(SetDeviceScript(kFolder, m), 0u);
  EXPECT_EQ(Utf16ToUtf8(m.model), "42");
  EXPECT_EQ(Utf16ToUtf8(m.osLangId), "0411");
  EXPECT_EQ(Utf16ToUtf8(m.osLang), "J");
  EXPECT_EQ(Utf16ToUtf8(m.langId), "0411");
  EXPECT_EQ(Utf16ToUtf8(m.userLcid), "0000");
  EXPECT_EQ(Utf16ToUtf8(m.langPath), "en");
  MakeFile("C/Kiv/HTSETUP/HTINST/Kiv_PocketPC.cab", "");
  const fs::path source = fs::path(std::getenv("KIV_SOURCE_DIR")) / "pc-tools/KivInst/tests/golden";
  fs::copy_file(source / "KivSetup.txt", root_ / "C/Kiv/VUVUDUZ/KivSetup.txt");
  ASSERT_EQ(kiv::kivzly::ReplaceScript(u"C:\\Kiv\\VUVUDUZ\\KivSetup.txt", u"C:\\Kiv\\VUVUDUZ\\~Kiv.scr", m), 0);
  if (const char* write = std::getenv("KIV_WRITE_GOLDEN")) {
    fs::copy_file(root_ / "C/Kiv/VUVUDUZ/~Kiv.scr", fs::path(write) / "Kiv.scr", fs::copy_options::overwrite_existing);
  }
  std::ifstream golden(source / "Kiv.scr", std::ios::binary);
  EXPECT_EQ(Content("C/Kiv/VUVUDUZ/~Kiv.scr"), std::string(std::istreambuf_iterator<char>(golden), {}));
}

TEST_F(DeviceReport, IdentifiersAreReadAsWcstoulReadsHex) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"0x0411", "0411"},   {"411", "0411"},          {" 0X41f", "041F"},          {"0x041FDELNGID", "41FDE"},
      {"junk", "0000"},     {"0x123456789", "FFFFFFFF"}, {"0x00010411", "10411"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MakeFile("C/Kiv/VUVUDUZ/DevInfo.ini", std::string("[DEVICE]\r\nLANGID=") + c.text + "\r\n");
    kiv::kivzly::ScriptMacros m = Macros();
    SetDeviceScript(kFolder, m);
    EXPECT_EQ(Utf16ToUtf8(m.langId), c.written);
  }
}

TEST_F(DeviceReport, AHostileReportGivesItsCodeAndKeepsNoValue) {
  struct Case {
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"PLATFORMTYPE", "x\" /C \"rm"}, {"PLATFORMTYPE", "..\\..\\Windows"}, {"PLATFORMTYPE", "a*"},
      {"EDITION", "C:\\boot"},        {"EDITION", "a/b"},                  {"EDITION", "a\x01"},
  };
  for (const Case& c : cases) {
    const std::string section = std::string(c.key) == "EDITION" ? "REG_PLATFORM" : "DEVICE";
    MakeFile("C/Kiv/VUVUDUZ/DevInfo.ini",
             "[DEVICE]\r\nMODEL=7\r\nLANGID=0x0411\r\n[" + section + "]\r\n" + c.key + "=" + c.value + "\r\n");
    kiv::kivzly::ScriptMacros m = Macros();
    EXPECT_EQ(SetDeviceScript(kFolder, m), kDeviceInfoFailed) << c.value;
    EXPECT_TRUE(m.model.empty() && m.platformType.empty() && m.edition.empty()) << c.value;
    EXPECT_EQ(Utf16ToUtf8(m.programFolder), "C:\\Kiv\\VUVUDUZ");
  }
}

TEST_F(DeviceReport, AJapaneseInstallationTakesOnlyAJapaneseTerminal) {
  MakeFile("C/Kiv/VUVUDUZ/Kiv.ini", "[SYSTEM]\r\nLANGPATH=ja\r\n");
  MakeDir("C/Kiv/VUVUDUZ/ja");
  struct Case {
    const char* report;
    std::uint32_t code;
  };
  const Case cases[] = {{"[DEVICE]\r\nLANGID=0x0411\r\n", 0}, {"[DEVICE]\r\nLANGID=0x0409\r\n", kLanguageCheckFailed},
                        {"", kLanguageCheckFailed}};
  for (const Case& c : cases) {
    MakeFile("C/Kiv/VUVUDUZ/DevInfo.ini", c.report);
    kiv::kivzly::ScriptMacros m = Macros();
    EXPECT_EQ(SetDeviceScript(kFolder, m), c.code) << c.report;
  }
  EXPECT_FALSE(CheckPcOS(kFolder, u"0409"));
  MakeDir("C/Kiv/HTSETUP/HTINST/0409");
  EXPECT_TRUE(CheckPcOS(kFolder, u"0409"));
}

}  // namespace
}  // namespace kiv::inst
