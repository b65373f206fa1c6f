#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "calltrace/stacklog.h"
#include "gene_test_support.h"
#include "kivgene/exit_codes.h"
#include "kivgene/main_flow.h"
#include "kivgene/run_state.h"
#include "kivgene/settings.h"

namespace kiv::gene {
namespace {

using testing::FilesBelow;
using testing::U8;

// Stands in for the file writers: records which types it was asked for and fails as told.
class FakeChain final : public TerminalChain {
 public:
  std::int32_t CreateIni() override {
    created.push_back(CurrentRun().currentType);
    sheetsWhileCreating = CurrentRun().sheets.size();
    if (onCreate) onCreate(CurrentRun().currentType);
    const auto failure = failures.find(CurrentRun().currentType);
    return failure != failures.end() ? failure->second : kOk;
  }
  std::int32_t CreateAppRecv() override {
    appRecv.push_back(CurrentRun().currentType);
    return kOk;
  }

  std::map<std::u16string, std::int32_t> failures;
  std::function<void(const std::u16string&)> onCreate;
  std::vector<std::u16string> created;
  std::vector<std::u16string> appRecv;
  std::size_t sheetsWhileCreating = 0;
};

constexpr std::u16string_view kDesign =
    u"[DIR]\nAPPINI=Shop\nUSERDATA=C:\\Data\nSYSTEM=C:\\Kiv\n"
    u"[SHEET1]\nSHEETNAME=Orders_1\nFLDCNT=2\nA=Code,ABC\nB=Qty,1\n"
    u"[DATASHEET]\n01=Old,Old,1,5:\n02=Old2,Old,1,5:\n";

class MainFlow : public testing::GeneTest {
 protected:
  // Settings with the given [GENE] lines; the run state's type list as start-up reads it.
  void UseSettings(std::u16string_view gene) {
    WriteSettings(u"[GENE]\n" + std::u16string(gene) + u"\n");
    CurrentRun().terminalTypes = ReadTerminalTypes();
  }
  std::filesystem::path Htsend(const std::string& type) const { return OnC("Data/WORK/HTSEND/" + type); }
  // A file of a type's staging folder, given below the folder.
  void WriteStaged(const std::string& type, const std::string& relative, std::string_view bytes) {
    WriteOnC("Data/WORK/HTSEND/" + type + "/" + relative, bytes);
  }
};

TEST_F(MainFlow, ExitCodeIsTheFirstFailureAndEveryTypeIsProcessed) {
  UseSettings(u"DEVICE=9,10,11");
  FakeChain chain;
  chain.failures = {{u"9", kDBDefCreate}, {u"11", kAppIniWrite}};
  EXPECT_EQ(KivGene_MakeIni(WriteDesignIni(kDesign), chain), kDBDefCreate);
  EXPECT_EQ(chain.created, (std::vector<std::u16string>{u"9", u"10", u"11"}));
  EXPECT_EQ(chain.sheetsWhileCreating, 1u);
  EXPECT_TRUE(CurrentRun().sheets.empty());  // deleted after the types

  FakeChain lastFails;
  lastFails.failures = {{u"10", kStagingCopy}};
  UseSettings(u"DEVICE=9,10");
  EXPECT_EQ(KivGene_MakeIni(WriteDesignIni(kDesign), lastFails), kStagingCopy);
}

TEST_F(MainFlow, TerminalTypesThatNameNoPlainFolderAreSkipped) {
  struct Case {
    std::u16string gene;
    std::vector<std::u16string> types;
  };
  const Case cases[] = {
      {u"", {u"9"}},
      {u"DEVICE=", {}},
      {u"DEVICE=9,,10,", {u"9", u"10"}},
      {u"DEVICE=..,.,a\\b,c/d,C:,x.,y ,*,10", {u"10"}},
      {u"LANGPATH=ja", {u"9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.gene));
    UseSettings(c.gene);
    EXPECT_EQ(ReadTerminalTypes(), c.types);
  }
  EXPECT_EQ(ReadTemplateLanguage(), u"ja");
}

// A type the settings name but the run cannot write would be reported as generated: the run
// is refused before anything is written, and the trace names the item.
TEST_F(MainFlow, RefusedTypeItemsRefuseTheRun) {
  struct Case {
    std::u16string gene;
    std::int32_t expected;
    const char* traced;
  };
  const Case cases[] = {
      {u"DEVICE=", kAppIniCreate, "[GENE] DEVICE item \"\""},
      {u"DEVICE=9\\", kAppIniCreate, "[GENE] DEVICE item \"9\\\""},
      {u"DEVICE=9,..", kAppIniCreate, "[GENE] DEVICE item \"..\""},
      {u"DEVICE=9\nDEVICE_COPY=12=9,x", kStagingCopy, "[GENE] DEVICE_COPY item \"x\""},
      {u"DEVICE=9\nDEVICE_COPY=13=13", kStagingCopy, "[GENE] DEVICE_COPY item \"13=13\""},
      {u"DEVICE=9\nDEVICE_COPY==9", kStagingCopy, "[GENE] DEVICE_COPY item \"=9\""},
      {u"DEVICE=9\nDEVICE_COPY=..=9", kStagingCopy, "[GENE] DEVICE_COPY item \"..=9\""},
  };
  MakeDir("C/Temp");
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.gene));
    UseSettings(c.gene);
    const std::u16string design = WriteDesignIni(kDesign);
    const std::string before = ReadOnC("design/Design.ini");
    std::filesystem::remove(OnC("Temp/gene.log"));
    log_setfilename(u"C:\\Temp\\gene.log");
    log_reset();
    g_bStacklog = 1;
    FakeChain chain;
    EXPECT_EQ(KivGene_MakeIni(design, chain), c.expected);
    g_bStacklog = 0;
    EXPECT_TRUE(chain.created.empty());
    EXPECT_EQ(ReadOnC("design/Design.ini"), before);
    const std::string trace = U8(testing::Utf16Text(ReadOnC("Temp/gene.log")));
    EXPECT_NE(trace.find(c.traced), std::string::npos) << trace;
    KivGene_DeleteSheets();
  }
}

TEST_F(MainFlow, DataSheetEntriesOfAnEarlierRunAreCleared) {
  UseSettings(u"DEVICE=9");
  FakeChain chain;
  const std::u16string design = WriteDesignIni(kDesign);
  ASSERT_EQ(KivGene_MakeIni(design, chain), kOk);
  const std::string bytes = ReadOnC("design/Design.ini");
  ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");  // stays UTF-16LE
  const std::u16string text = testing::Utf16Text(bytes);
  EXPECT_EQ(text.find(u"Old"), std::u16string::npos) << U8(text);
  EXPECT_NE(text.find(u"SHEETNAME=Orders_1"), std::u16string::npos);
}

TEST_F(MainFlow, RefusedNamesAndMissingDesignWriteNothing) {
  UseSettings(u"DEVICE=9");
  struct Case {
    std::u16string sheetLines;
    std::int32_t expected;
  };
  const Case cases[] = {
      {u"SHEETNAME=Orders-1\nFLDCNT=1\nA=Code,1\n", kBadSheetName},
      {u"SHEETNAME=Orders\nFLDCNT=1\nA=Qty 1,1\n", kBadFieldName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.sheetLines));
    const std::u16string design = WriteDesignIni(u"[DIR]\nUSERDATA=C:\\Data\n[SHEET1]\n" + c.sheetLines +
                                                 u"[DATASHEET]\n01=Old,Old,1,5:\n");
    const std::string before = ReadOnC("design/Design.ini");
    FakeChain chain;
    EXPECT_EQ(KivGene_MakeIni(design, chain), c.expected);
    EXPECT_TRUE(chain.created.empty());
    EXPECT_EQ(ReadOnC("design/Design.ini"), before);
    ResetRunState();
    CurrentRun().terminalTypes = {u"9"};
  }
  FakeChain chain;
  EXPECT_EQ(KivGene_MakeIni(u"C:\\design\\Missing.ini", chain), kDesignIniMissing);
  EXPECT_EQ(KivGene_MakeIni(u"", chain), kDesignIniMissing);
  EXPECT_TRUE(chain.created.empty());
}

class DeviceCopy : public MainFlow {
 protected:
  // The chain stages two files, one in a sub-folder, for every type it generates.
  void StageFiles(FakeChain& chain) {
    chain.onCreate = [this](const std::u16string& type) {
      WriteStaged(U8(type), "INI/_Menu.ini", "menu of " + U8(type));
      WriteStaged(U8(type), "INI/sub/a.txt", "a");
    };
  }
};

TEST_F(DeviceCopy, TargetBecomesAnExactCopyOfAGeneratedSource) {
  UseSettings(u"DEVICE=9,10\nDEVICE_COPY=12=9,,14=7,15=9,16=10");
  WriteStaged("12", "INI/stale.ini", "old");
  WriteStaged("16", "INI/kept.ini", "old");
  FakeChain chain;
  chain.failures = {{u"10", kDBDefCreate}};
  StageFiles(chain);
  EXPECT_EQ(KivGene_MakeIni(WriteDesignIni(kDesign), chain), kDBDefCreate);

  const auto sourceFiles = FilesBelow(Htsend("9"));
  ASSERT_EQ(sourceFiles.size(), 2u);
  EXPECT_EQ(FilesBelow(Htsend("12")), sourceFiles);
  EXPECT_EQ(ReadOnC("Data/WORK/HTSEND/12/INI/_Menu.ini"), "menu of 9");
  EXPECT_EQ(FilesBelow(Htsend("15")), sourceFiles);
  // 16=10: type 10 failed in this run, so the set an earlier run copied to 16 goes too: it
  // could otherwise be sent as if it were this run's.
  EXPECT_TRUE(FilesBelow(Htsend("16")).empty());
  EXPECT_FALSE(std::filesystem::exists(Htsend("14")));
  EXPECT_EQ(chain.appRecv, (std::vector<std::u16string>{u"12", u"15"}));
  EXPECT_EQ(CurrentRun().currentType, u"10");  // restored after each copy
  // No work folder of the copy is left behind.
  EXPECT_EQ(FilesBelow(OnC("Data/WORK")).size(), FilesBelow(OnC("Data/WORK/HTSEND")).size());
}

}  // namespace
}  // namespace kiv::gene
