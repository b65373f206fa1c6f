#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "calltrace/stacklog.h"
#include "chain_fixture.h"
#include "kivgene/exit_codes.h"
#include "kivgene/ini_edits.h"
#include "kivgene/profile_value.h"
#include "kivgene/staging.h"
#include "kivgene/terminal_chain.h"

namespace kiv::gene {
namespace {

class IniEdits : public testing::ChainTest {
 protected:
  void Run(std::u16string_view designIni, std::u16string_view settingsIni = u"") {
    WriteSettings(std::u16string(testing::kChainSettings.substr(0, testing::kChainSettings.find(u"[INI]"))) +
                  std::u16string(settingsIni));
    CurrentRun().terminalTypes = ReadTerminalTypes();
    PrepareRun(u"[DIR]\nAPPINI=Shop\nUSERDATA=C:\\Data\nSYSTEM=C:\\Kiv\n[SHEET1]\nSHEETNAME=Orders\nFLDCNT=1\nA=Code\n" +
               std::u16string(designIni));
    for (const std::u16string& type : CurrentRun().terminalTypes) {
      CurrentRun().currentType = type;
      ASSERT_EQ(KivGene_CreateIni(), kOk);
    }
  }
  std::u16string Value(const std::u16string& file, std::u16string_view section, std::u16string_view key) {
    return ReadProfileValue(file, section, key, u"(none)");
  }
};

TEST_F(IniEdits, EntriesSplitIntoFourFields) {
  struct Case {
    std::u16string entry;
    bool taken;
    std::u16string value;
  };
  const Case cases[] = {{u"_MenuFrm.ini,MENU,LOGIN,1", true, u"1"},
                        {u"_MenuFrm.ini,MENU,LOGIN,", false, u""},
                        {u"_MenuFrm.ini,MENU,LOGIN", false, u""},
                        {u"a.ini,S,K,\"x,y\"", true, u"x,y"},
                        {u"a.ini,S,K,\"\"", true, u""}};
  for (const Case& c : cases) {
    const auto edit = ParseIniEdit(c.entry);
    ASSERT_EQ(edit.has_value(), c.taken) << testing::U8(c.entry);
    if (edit) {
      EXPECT_EQ(edit->value, c.value);
    }
  }
}

TEST_F(IniEdits, DesignEditsReachEveryTypesStagedFiles) {
  Run(u"[INI]\n01=_MenuFrm.ini,MENU,LOGIN,1\n02=_MenuFrm.ini,MENU,MENUSHEET,\n04=_MenuFrm.ini,MENU,PCCONNECT,1\n");
  for (const char16_t* type : {u"9", u"10"}) {
    for (const std::u16string& folder : {u"C:\\Data\\SPEC\\Shop\\" + std::u16string(type),
                                        u"C:\\Data\\WORK\\HTSEND\\" + std::u16string(type) + u"\\INI"}) {
      const std::u16string form = folder + u"\\_MenuFrm.ini";
      EXPECT_EQ(Value(form, u"MENU", u"LOGIN"), u"1") << testing::U8(folder);
      EXPECT_EQ(Value(form, u"MENU", u"MENUSHEET"), u"0");  // empty value: left out
      EXPECT_EQ(Value(form, u"MENU", u"PCCONNECT"), u"0");  // behind the gap at 03
    }
  }
}

TEST_F(IniEdits, SettingsEditsGoBelowTheSystemFolder) {
  Run(u"", u"[INI]\n01=.\\..\\VUVUDUZ\\KivDB.ini,REALTIME,COUNT,5\n02=C:\\Kiv\\VUVUDUZ\\Extra.ini,A,B,c\n");
  EXPECT_EQ(Value(u"C:\\Kiv\\VUVUDUZ\\KivDB.ini", u"REALTIME", u"COUNT"), u"5");
  EXPECT_EQ(Value(u"C:\\Kiv\\VUVUDUZ\\KivDB.ini", u"REALTIME", u"PORT"), u"12345");  // generated first
  EXPECT_EQ(Value(u"C:\\Kiv\\VUVUDUZ\\Extra.ini", u"A", u"B"), u"c");
}

// A design names files of its own set only; the settings file names files of the installation
// only. Anything else is left out, whatever the path text does to get there.
TEST_F(IniEdits, EditsAimedOutsideTheirFolderAreLeftOut) {
  MakeDir("C/Other");
  Run(u"[INI]\n01=..\\10\\_MenuFrm.ini,MENU,LOGIN,9\n02=C:\\Other\\x.ini,A,B,c\n03=.\\..\\VUVUDUZ\\KivDB.ini,S,K,v\n"
      u"04=\\Other\\y.ini,A,B,c\n05=sub\\..\\_MenuFrm.ini,MENU,INITDEL,ok\n",
      u"[INI]\n01=C:\\Other\\z.ini,A,B,c\n02=.\\..\\..\\Other\\w.ini,A,B,c\n");
  EXPECT_TRUE(testing::FilesBelow(OnC("Other")).empty());
  EXPECT_EQ(Value(u"C:\\Data\\SPEC\\Shop\\10\\_MenuFrm.ini", u"MENU", u"LOGIN"), u"0");
  EXPECT_EQ(Value(u"C:\\Kiv\\VUVUDUZ\\KivDB.ini", u"S", u"K"), u"(none)");
  EXPECT_EQ(Value(u"C:\\Data\\SPEC\\Shop\\9\\_MenuFrm.ini", u"MENU", u"INITDEL"), u"ok");
}

// A write the profile writer refuses changes nothing else and shows in the call tree.
TEST_F(IniEdits, FailedWritesReachTheTrace) {
  MakeDir("C/Temp");
  log_setfilename(u"C:\\Temp\\KivGene_test.log");
  log_reset();
  g_bStacklog = 1;
  MakeDir("C/Kiv/VUVUDUZ/Locked.ini");  // a folder where the file belongs
  Run(u"", u"[INI]\n01=.\\..\\VUVUDUZ\\Locked.ini,A,B,c\n02=C:\\Elsewhere.ini,A,B,c\n");
  g_bStacklog = 0;
  const std::string log = testing::U8(testing::Utf16Text(ReadOnC("Temp/KivGene_test.log")));
  EXPECT_NE(log.find("WritePrivateProfileString( A, B, c, C:\\Kiv\\VUVUDUZ\\Locked.ini) = FALSE(0)"), std::string::npos)
      << log;
  EXPECT_NE(log.find("[INI] 02 left out: C:\\Elsewhere.ini"), std::string::npos) << log;
}

class StagedSet : public testing::ChainTest {
 protected:
  void SetUp() override {
    ChainTest::SetUp();
    PrepareRun(testing::kChainDesign);
  }
};

TEST_F(StagedSet, TemplatesOverlaidByTheGeneratedFiles) {
  ASSERT_EQ(KivGene_CreateIni(), kOk);
  EXPECT_EQ(ReadOnC("Data/WORK/HTSEND/9/INI/_Msg.ini"), ReadOnC("Kiv/GENEMAN/9/en/INI/_Msg.ini"));
  EXPECT_EQ(ReadOnC("Data/WORK/HTSEND/9/INI/_Menu.ini"), ReadOnC("Data/SPEC/Shop/9/_Menu.ini"));
  EXPECT_NE(ReadOnC("Data/WORK/HTSEND/9/INI/_Menu.ini"), ReadOnC("Kiv/GENEMAN/9/en/INI/_Menu.ini"));
}

// The staging folder holds the set of one run: files of an earlier run, read-only ones too,
// are gone, and no work folder stays beside it.
TEST_F(StagedSet, OnlyTheSetOfThisRun) {
  WriteOnC("Data/WORK/HTSEND/9/INI/Old.ini", "stale");
  std::filesystem::permissions(Staging("9") / "Old.ini", std::filesystem::perms::owner_read);
  WriteOnC("Data/WORK/HTSEND/9/INI/notes.txt", "stale");
  ASSERT_EQ(KivGene_CreateIni(), kOk);
  EXPECT_FALSE(std::filesystem::exists(Staging("9") / "Old.ini"));
  EXPECT_FALSE(std::filesystem::exists(Staging("9") / "notes.txt"));
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(OnC("Data/WORK/HTSEND/9")))
    entries.push_back(entry.path().filename().string());
  EXPECT_EQ(entries, std::vector<std::string>{"INI"});
}

// A copy that fails half-way leaves the earlier set as it was, never a mix.
TEST_F(StagedSet, FailedAssemblyKeepsTheEarlierSet) {
  ASSERT_EQ(KivGene_CreateIni(), kOk);
  const auto before = testing::FilesBelow(Staging("9"));
  const std::string menu = ReadOnC("Data/WORK/HTSEND/9/INI/_Menu.ini");
  WriteOnC("Data/WORK/HTSEND/9/~INI.new", "a file where the work folder belongs");
  EXPECT_EQ(KivGene_StageIni(), kStagingCopy);
  EXPECT_EQ(testing::FilesBelow(Staging("9")), before);
  EXPECT_EQ(ReadOnC("Data/WORK/HTSEND/9/INI/_Menu.ini"), menu);
}

}  // namespace
}  // namespace kiv::gene
