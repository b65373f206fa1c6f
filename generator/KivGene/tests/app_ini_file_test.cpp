#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "gene_test_support.h"
#include "kivgene/app_ini_file.h"
#include "kivgene/exit_codes.h"
#include "kivgene/main_flow.h"
#include "kivgene/run_state.h"
#include "platform/files/files.h"
#include "platform/codepage/format.h"
#include "platform/profile/profile.h"

namespace kiv::gene {
namespace {

using testing::U8;
using testing::Utf16Text;

constexpr char16_t kAppSheet[] =
    u"[FONT]\n01=Tahoma,90\n02=Tahoma,100,B\n03=Tahoma,120,B\n04=\n"
    u"[CAPTION]\n1053=0\n1054=Count\n1055=Ready\n1056=F1 Menu\n"
    u"[ADD_FIELD]\nNAME=Stamp\nSIZE=14\nDATA=$YYYYMMDDHHMMSS\n";

// A run of type 9 on the design INI C:\design\Shop.ini, its sheets read, the SPEC folder of the
// set in place; the menu writer has given every sheet a menu row (the row picks the colours).
class AppIniFile : public testing::GeneTest {
 protected:
  void SetUp() override {
    GeneTest::SetUp();
    CurrentRun().version = u"1.31.0";
    WriteSettings(u"[SERVER]\nPORT=12345\nIP=192.168.10.2\n");
    WriteAppSheet(kAppSheet);
    MakeDir("C/Data/SPEC/Shop");
  }

  void ReadDesign(std::string_view bytes) {
    WriteOnC("design/Shop.ini", bytes);
    KivGene_SetDesignIni(u"C:\\design\\Shop.ini");
    KivGene_ReadSheets();
    CurrentRun().currentType = u"9";
    // Rows of the shop design's sheets in section order; any other sheet takes row 1.
    static constexpr std::array<std::uint8_t, 6> kMenuRows{2, 0, 3, 4, 5, 1};
    std::size_t index = 0;
    for (CKivSheet& sheet : SheetsOf(CurrentRun().sheets)) {
      sheet.menuRow = index < kMenuRows.size() ? kMenuRows[index] : 1;
      sheet.menuRowMade = 1;
      ++index;
    }
  }
  void ReadDesignText(std::u16string_view text) { ReadDesign(testing::DesignIniBytes(text)); }

  static std::vector<std::reference_wrapper<CKivSheet>> SheetsOf(const CKivSheetMan& list) {
    std::vector<std::reference_wrapper<CKivSheet>> sheets;
    for (std::size_t i = 0; i < list.size(); ++i) sheets.emplace_back(list[i]);
    return sheets;
  }

  std::string Written(const std::string& name) { return ReadOnC("Data/SPEC/Shop/9/" + name); }
  std::vector<std::string> WrittenNames() {
    std::vector<std::string> names;
    for (const auto& file : testing::FilesBelow(OnC("Data/SPEC/Shop/9"))) names.push_back(file.string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string DataSheet(const char16_t* key) {
    std::array<char16_t, 4096> value{};
    win::GetPrivateProfileString(u"DATASHEET", key, u"(none)", value.data(), value.size(), u"C:\\design\\Shop.ini");
    return U8(value.data());
  }
};

// Every section of four screens, each derived by hand: a two-page order screen (date, time,
// code, text, integer, decimal and clock fields, a select, a key field with two display fields,
// scans, programs started on a confirmed field, a record insert), a stock update with its log,
// an INI-file output and a printing plug-in.
TEST_F(AppIniFile, ShopDesignMatchesItsGoldenFiles) {
  ReadDesign(testing::SourceFileContent("generator/KivGene/tests/golden/shop/design.ini"));
  ASSERT_EQ(CurrentRun().sheets.size(), 6u);
  ASSERT_EQ(KivGene_CreateAppIni(), kOk);

  EXPECT_EQ(WrittenNames(), (std::vector<std::string>{"Count.ini", "Label.ini", "Orders.ini", "Setup.ini"}));
  for (const std::string name : {"Orders.ini", "Count.ini", "Setup.ini", "Label.ini"}) {
    const std::string golden = testing::SourceFileContent("generator/KivGene/tests/golden/shop/" + name);
    ASSERT_FALSE(golden.empty()) << name;
    const std::string written = Written(name);
    EXPECT_EQ(U8(Utf16Text(written)), U8(Utf16Text(golden))) << name;
    EXPECT_TRUE(written == golden) << name;  // the mark and the line ends as well
  }

  // The data sheet and the log table of the stock update are recorded; the INI-file screen
  // records nothing; the program item is no screen.
  EXPECT_EQ(DataSheet(u"01"), "Orders,Orders,1,8:6:4:10:5:10:5:3:7:4:20:6:14");
  EXPECT_EQ(DataSheet(u"02"), "#Stock,Stock,1,");
  EXPECT_EQ(DataSheet(u"03"), "#Stock,Stock_LOG,1,5:3:14");
  EXPECT_EQ(DataSheet(u"04"), "Label,Label,1,5:2:14");
  EXPECT_EQ(DataSheet(u"05"), "(none)");
  EXPECT_EQ(CurrentRun().extraFieldSwitch, 1);

  const CKivSheetMan& masters = CurrentRun().masterSheets;
  EXPECT_EQ(masters.FindSheet(u"Items")->used, 1);
  EXPECT_EQ(masters.FindSheet(u"Customers")->used, 1);
  EXPECT_EQ(masters.FindSheet(u"Units")->used, 0);
}

TEST_F(AppIniFile, DataSheetEntries) {
  struct Case {
    const char* name;
    std::u16string sheets;  // sections SHEET1 ...
    std::vector<std::string> files;
    std::vector<std::string> entries;
  };
  const std::u16string plain = u"FLDCNT=1\nA=Code,ABC\nCOLMAXLEN=3\n";
  const std::vector<Case> cases = {
      {"marked data sheets", u"[SHEET1]\nSHEETNAME=#Sales\n" + plain + u"[SHEET2]\nSHEETNAME=\uFF03Stock\n" + plain,
       {}, {"#Sales,Sales,1,", "\uFF03Stock,Stock,1,"}},
      {"data_sheet token", u"[SHEET1]\nSHEETNAME=Sales\nFLDCNT=1\nA=Code,ABC,,data_sheet\nCOLMAXLEN=3\n", {}, {"Sales,Sales,1,3:14"}},
      {"only menu items", u"[SHEET1]\nSHEETNAME=Tool\nFLDCNT=1\nA=tool.exe\n[SHEET2]\nSHEETNAME=<Sub\n[SHEET3]\nSHEETNAME=Sub>\n",
       {}, {}},
      {"numbered without gaps", u"[SHEET1]\nSHEETNAME=A\n" + plain +
       u"[SHEET2]\nSHEETNAME=B\nFLDCNT=1\nA=Code,ABC,,output_mode=ini,output=x.ini\n[SHEET3]\nSHEETNAME=C\n" + plain,
       {"A.ini", "B.ini", "C.ini"}, {"A,A,1,3:14", "C,C,1,3:14"}},
      {"look-up screen", u"[SHEET1]\nSHEETNAME=Find\nFLDCNT=2\nA=Code,ABC,,lookup=Items,lookup_key\nB=Name,x,,lookup=Items,lookup_col=Name\n"
       u"[MT_SHEET1]\nSHEETNAME=Items\nFLDCNT=2\nA=Code,ABC\nB=Name,x\n",
       {"Find.ini"}, {}},
  };
  for (const Case& c : cases) {
    ResetRunState();
    WriteAppSheet(kAppSheet);
    std::filesystem::remove_all(OnC("Data/SPEC/Shop/9"));
    ReadDesignText(u"[DIR]\nAPPINI=Shop\nUSERDATA=C:\\Data\nSYSTEM=C:\\Kiv\n" + c.sheets);
    EXPECT_EQ(KivGene_CreateAppIni(), kOk) << c.name;
    EXPECT_EQ(WrittenNames(), c.files) << c.name;
    std::vector<std::string> entries;
    for (int n = 1; n <= 3; ++n) {
      const std::string value = DataSheet(kiv::text::Format(u"%02d", n).c_str());
      if (value != "(none)") entries.push_back(value);
    }
    EXPECT_EQ(entries, c.entries) << c.name;
  }
}

// A model that cannot be built stops the walk; what was written before stays.
TEST_F(AppIniFile, ModelFailureKeepsTheEarlierFiles) {
  ReadDesignText(u"[DIR]\nAPPINI=Shop\nUSERDATA=C:\\Data\nSYSTEM=C:\\Kiv\n"
                 u"[SHEET1]\nSHEETNAME=A\nFLDCNT=1\nA=Code,ABC\n[SHEET2]\nSHEETNAME=B\nFLDCNT=1\nA=Code,ABC\n"
                 u"[SHEET3]\nSHEETNAME=C\nFLDCNT=1\nA=Code,ABC,,lookup=Nowhere\n[SHEET4]\nSHEETNAME=D\nFLDCNT=1\nA=Code,ABC\n");
  EXPECT_EQ(KivGene_CreateAppIni(), kLookupSheetUnknown);
  EXPECT_EQ(WrittenNames(), (std::vector<std::string>{"A.ini", "B.ini"}));
  EXPECT_EQ(DataSheet(u"02"), "B,B,1,0:14");
  EXPECT_EQ(DataSheet(u"03"), "(none)");
}

TEST_F(AppIniFile, FailuresLeaveTheOldFileWhole) {
  const std::u16string design = u"[DIR]\nAPPINI=Shop\nUSERDATA=C:\\Data\nSYSTEM=C:\\Kiv\n[SHEET1]\nSHEETNAME=A\nFLDCNT=1\nA=Code,ABC\n";
  ReadDesignText(design);
  ASSERT_EQ(KivGene_CreateAppIni(), kOk);
  const std::string first = Written("A.ini");
  ASSERT_EQ(first.substr(0, 2), "\xFF\xFE");

  // Extra-field values that do not pair up: the outputs refuse, nothing is replaced.
  WriteAppSheet(u"[ADD_FIELD]\nNAME=Stamp,User\nSIZE=14\nDATA=$YYYYMMDDHHMMSS\n");
  EXPECT_EQ(KivGene_CreateAppIni(), kAddFieldMismatch);
  EXPECT_EQ(Written("A.ini"), first);

  // The set's folder is gone: the type folder cannot be made.
  WriteAppSheet(kAppSheet);
  std::filesystem::remove_all(OnC("Data/SPEC/Shop"));
  EXPECT_EQ(KivGene_CreateAppIni(), kAppIniCreate);
  EXPECT_FALSE(std::filesystem::exists(OnC("Data/SPEC/Shop")));
}

// The data-sheet entry cannot be recorded: the run must not report success.
TEST_F(AppIniFile, LostDataSheetEntryIsAFailure) {
  ReadDesignText(u"[DIR]\nAPPINI=Shop\nUSERDATA=C:\\Data\nSYSTEM=C:\\Kiv\n[SHEET1]\nSHEETNAME=A\nFLDCNT=1\nA=Code,ABC\n");
  ASSERT_TRUE(win::SetFileAttributes(u"C:\\design\\Shop.ini", win::FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(KivGene_CreateAppIni(), kAppIniWrite);
  EXPECT_EQ(WrittenNames(), (std::vector<std::string>{"A.ini"}));
}

}  // namespace
}  // namespace kiv::gene
