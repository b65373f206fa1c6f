#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chain_fixture.h"
#include "kivgene/exit_codes.h"
#include "kivgene/mt_used_ini.h"
#include "kivgene/script_text.h"
#include "kivgene/transfer_scripts.h"

namespace kiv::gene {
namespace {

using testing::FailingOutput;

class TransferScripts : public testing::ChainTest {
 protected:
  void SetUp() override {
    ChainTest::SetUp();
    PrepareRun(testing::kChainDesign);
  }
  std::string Script(const std::string& name) { return ReadOnC("Kiv/VUVUDUZ/" + name); }
  void UseCeInstall(std::u16string_view folder) {
    WriteSettings(u"[PATH]\nCEINSTALL=" + std::u16string(folder) + u"\n");
  }
};

TEST_F(TransferScripts, LinesOfEveryScriptByteForByte) {
  ASSERT_EQ(KivGene_CreateMTRecv(), kOk);
  ASSERT_EQ(KivGene_CreatePRTRcv(), kOk);
  ASSERT_EQ(KivGene_CreateAppRecv(), kOk);
  ASSERT_EQ(KivGene_CreateTimeSet(), kOk);
  EXPECT_EQ(Script("MTRecv.scr"),
            "/DO \"\\Program Files\\App\\WORK\\MT\\*\"\r\n"
            "/SO \"C:\\Data\\MT\\*.txt\" \"\\Program Files\\App\\WORK\\MT\\\"");
  EXPECT_EQ(Script("PRTRcv.scr"),
            "/DO \"\\FlashDisk\\KIVML\\PRT\\*\"\r\n"
            "/DO \"\\Program Files\\App\\PRT\\*\"\r\n"
            "/SO \"C:\\Data\\PRT\\*.*\" \"\\FlashDisk\\KIVML\\PRT\\\"\r\n"
            "/SO \"C:\\Data\\PRT\\*.*\" \"\\Program Files\\App\\PRT\\\"\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(OnC("Data/PRT")));
  EXPECT_EQ(Script("ApRcv9.scr"),
            "/DO \"\\Program Files\\App\\WORK\\INI\\*\"\r\n"
            "/SO \"C:\\Data\\WORK\\HTSEND\\9\\INI\\*.ini\" \"\\Program Files\\App\\WORK\\INI\\\"\r\n");
  EXPECT_EQ(Script("TimeSet.scr"), "/T");
}

TEST_F(TransferScripts, FoldersJoinWithOneBackslash) {
  struct Case {
    std::u16string ceInstall;
    std::string mtRecv;
  };
  const Case cases[] = {
      {u"", "/DO \"\\WORK\\MT\\*\"\r\n/SO \"C:\\Data\\MT\\*.txt\" \"\\WORK\\MT\\\""},
      {u"\\App\\", "/DO \"\\App\\WORK\\MT\\*\"\r\n/SO \"C:\\Data\\MT\\*.txt\" \"\\App\\WORK\\MT\\\""},
  };
  for (const Case& c : cases) {
    UseCeInstall(c.ceInstall);
    ASSERT_EQ(KivGene_CreateMTRecv(), kOk);
    EXPECT_EQ(Script("MTRecv.scr"), c.mtRecv) << testing::U8(c.ceInstall);
  }
}

// Written in the machine's code page; a path the code page cannot hold (it would turn into
// "?", a wildcard to /DO) or one with a quote is refused with the write code, and the script
// of the earlier run stays.
TEST_F(TransferScripts, PathsTheScriptCannotCarryAreRefused) {
  UseCeInstall(u"\\\u30A2\u30D7\u30EA");  // katakana: in code page 932
  ASSERT_EQ(KivGene_CreateMTRecv(), kOk);
  EXPECT_EQ(Script("MTRecv.scr").substr(0, 13), "/DO \"\\\x83\x41\x83\x76\x83\x8A\\");
  const std::string earlier = Script("MTRecv.scr");

  UseCeInstall(u"\\Caf\u00E9");  // no such character in code page 932
  EXPECT_EQ(KivGene_CreateMTRecv(), kRecvScriptWrite);
  EXPECT_EQ(KivGene_CreatePRTRcv(), kRecvScriptWrite);
  EXPECT_EQ(KivGene_CreateAppRecv(), kAppRecvWrite);
  EXPECT_EQ(Script("MTRecv.scr"), earlier);
  EXPECT_FALSE(std::filesystem::exists(OnC("Kiv/VUVUDUZ/ApRcv9.scr")));

  for (const std::u16string_view path : {u"\\App\"", u"\\App\r\n/DO \"\\*", u"\\App\u00E9"}) {
    ScriptText script;
    script.Delete(u"\\Ok\\*");
    script.Send(u"C:\\Data\\*.txt", path);
    EXPECT_FALSE(script.Bytes()) << testing::U8(path);
  }
}

TEST_F(TransferScripts, FailedWritesKeepTheEarlierScript) {
  ASSERT_EQ(KivGene_CreateTimeSet(), kOk);
  FailOutput({u"TimeSet.scr", FailingOutput::At::Write});
  EXPECT_EQ(KivGene_CreateTimeSet(), kTimeSetWrite);
  FailOutput({u"TimeSet.scr", FailingOutput::At::Close});
  EXPECT_EQ(KivGene_CreateTimeSet(), kTimeSetWrite);
  EXPECT_EQ(Script("TimeSet.scr"), "/T");
  // A read-only script is not replaced, as the system does not open one for writing.
  std::filesystem::permissions(OnC("Kiv/VUVUDUZ/TimeSet.scr"), std::filesystem::perms::owner_read);
  SetOutputOpener(nullptr);
  EXPECT_EQ(KivGene_CreateTimeSet(), kTimeSetCreate);
}

class MasterFilesUsed : public TransferScripts {
 protected:
  std::string MTUsed() { return ReadOnC("Data/SPEC/Shop/9/_MTUsed.ini"); }
};

TEST_F(MasterFilesUsed, OneSendLinePerUsedMasterInListOrder) {
  ASSERT_EQ(KivGene_CreateMTUsed(), kOk);
  EXPECT_TRUE(std::filesystem::exists(OnC("Data/SPEC/Shop/9/_MTUsed.ini")));
  EXPECT_EQ(MTUsed(), "");

  CurrentRun().masterSheets.SetUseSheet(u"Staff");
  CurrentRun().masterSheets.SetUseSheet(u"Items");
  ASSERT_EQ(KivGene_CreateMTUsed(), kOk);
  EXPECT_EQ(MTUsed(),
            "/DO \"\\Program Files\\App\\WORK\\MT\\*\"\r\n"
            "/SO \"C:\\Data\\MT\\Items.txt\" \"\\Program Files\\App\\WORK\\MT\\\"\r\n"
            "/SO \"C:\\Data\\MT\\Staff.txt\" \"\\Program Files\\App\\WORK\\MT\\\"\r\n");
}

TEST_F(MasterFilesUsed, ASheetNameTheScriptCannotCarryIsRefused) {
  CurrentRun().masterSheets.Append(testing::MakeSheet(u"Say \"hi\"", {}, 3));
  CurrentRun().masterSheets.SetUseSheet(u"Say \"hi\"");
  EXPECT_EQ(KivGene_CreateMTUsed(), kMTUsedWrite);
  EXPECT_FALSE(std::filesystem::exists(OnC("Data/SPEC/Shop/9/_MTUsed.ini")));
}

}  // namespace
}  // namespace kiv::gene
