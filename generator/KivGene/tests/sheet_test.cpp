#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gene_test_support.h"
#include "kivgene/design_ini.h"
#include "kivgene/main_flow.h"
#include "kivgene/run_state.h"
#include "kivgene/services.h"
#include "kivgene/sheet_man.h"

namespace kiv::gene {
namespace {

using testing::GeneTest;
using testing::MakeSheet;

std::vector<std::u16string> Cells(const CKivSheet& sheet, int column) {
  const auto& cells = sheet.columns[static_cast<std::size_t>(column)];
  return {cells.begin() + 1, cells.end()};
}

class SheetRead : public GeneTest {
 protected:
  CKivSheetMan Read(std::u16string_view text, std::u16string_view prefix = u"SHEET") {
    CKivSheetMan sheets;
    sheets.GetMakeAppIni(WriteDesignIni(text), prefix);
    return sheets;
  }
};

TEST_F(SheetRead, ListEndsAtTheFirstMissingOrEmptySheetName) {
  const CKivSheetMan sheets = Read(
      u"[SHEET1]\nSHEETNAME=Orders\n[SHEET2]\nSHEETNAME=Stock\n[SHEET4]\nSHEETNAME=Late\n"
      u"[MT_SHEET1]\nSHEETNAME=\n[MT_SHEET2]\nSHEETNAME=Items\n");
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].name, u"Orders");
  EXPECT_EQ(sheets[1].number, 2);
  EXPECT_TRUE(Read(u"[MT_SHEET1]\nSHEETNAME=\n[MT_SHEET2]\nSHEETNAME=Items\n", u"MT_SHEET").empty());
}

TEST_F(SheetRead, ColumnCellsComeFromTheCsvLine) {
  std::u16string many = u"Many";
  for (int i = 2; i <= 120; ++i) many += u",c" + kiv::text::Utf8ToUtf16(std::to_string(i));
  const CKivSheetMan sheets = Read(
      u"[SHEET1]\nSHEETNAME=Orders\nFLDCNT=4\nA=Code,1234,,lookup=Items\nB=Qty,5,\n"
      u"C=\"Name, long\",ABC\nD=" + many + u"\n");
  ASSERT_EQ(sheets.size(), 1u);
  const CKivSheet& sheet = sheets[0];
  EXPECT_EQ(Cells(sheet, 1), (std::vector<std::u16string>{u"Code", u"1234", u"", u"lookup=Items"}));
  EXPECT_EQ(Cells(sheet, 2), (std::vector<std::u16string>{u"Qty", u"5"}));
  EXPECT_EQ(Cells(sheet, 3), (std::vector<std::u16string>{u"Name, long", u"ABC"}));
  EXPECT_EQ(Cells(sheet, 4).size(), 99u);
  EXPECT_EQ(sheet.GetCellText(4, 99), u"c99");
  EXPECT_EQ(sheet.GetCellText(4, 100), u"");
  EXPECT_EQ(sheet.GetCellText(17, 1), u"");
  EXPECT_EQ(sheet.GetCellText(1, 0), u"");
}

TEST_F(SheetRead, ColumnLongerThanALinePieceIsReadWhole) {
  // 8000 characters: more than the settings reader's 4095-character line piece, within the
  // limit of a sheet value.
  std::u16string longCell(7000, u'x');
  const CKivSheetMan sheets =
      Read(u"[SHEET1]\nSHEETNAME=Orders\nFLDCNT=2\nA=Code,1," + longCell + u",start\nB=Qty,5\n");
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].GetCellText(1, 3).size(), longCell.size());
  EXPECT_TRUE(sheets[0].GetCellText(1, 3) == longCell);
  EXPECT_EQ(sheets[0].GetCellText(1, 4), u"start");
  EXPECT_EQ(sheets[0].GetCellText(2, 1), u"Qty");
}

TEST_F(SheetRead, PerFieldListsAndColours) {
  const CKivSheetMan sheets = Read(
      u"[SHEET1]\nSHEETNAME=Orders\nFLDCNT=3\nF2=R,,L,R\nBACKCOLOR2=255,,65280\nTEXTCOLOR1=1,,3\n"
      u"COLMAXLEN=10,20\nCOLMAXLENA=4,x5,6\nSHEETCOLOR=,,\nFONTCOLOR=,,\n");
  const CKivSheet& sheet = sheets[0];
  EXPECT_EQ(sheet.alignments, (std::vector<std::uint16_t>{0, u'R', u'L', u'L'}));
  EXPECT_EQ(sheet.backColors, (std::vector<std::int32_t>{0, 255, -1, 65280}));
  EXPECT_EQ(sheet.textColors1, (std::vector<std::int32_t>{0, 1, 0, 3}));
  EXPECT_EQ(sheet.textColors2, (std::vector<std::int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(sheet.widths, (std::vector<std::uint16_t>{0, 10, 20, 0}));
  EXPECT_EQ(sheet.displayWidths, (std::vector<std::uint16_t>{0, 4, 0, 6}));
  EXPECT_EQ(sheet.sheetColor, u",,");
  EXPECT_EQ(sheet.fontColor, u"000,000,000");
}

TEST_F(SheetRead, DefaultsAndFieldCountHeldToTheColumns) {
  const CKivSheetMan sheets =
      Read(u"[SHEET1]\nSHEETNAME=Orders\nFLDCNT=2147483647\n[SHEET2]\nSHEETNAME=Neg\nFLDCNT=-3\n");
  EXPECT_EQ(sheets[0].sheetColor, u"255,248,211");
  EXPECT_EQ(sheets[0].fontColor, u"000,000,000");
  EXPECT_EQ(sheets[0].fieldCount, 16);
  EXPECT_EQ(sheets[0].alignments.size(), 17u);
  EXPECT_EQ(sheets[1].fieldCount, 0);
}

TEST_F(SheetRead, UploadModeAndPrintFlagFromAnyCell) {
  const CKivSheetMan sheets = Read(
      u"[SHEET1]\nSHEETNAME=Orders\nFLDCNT=1\nA=Upload_Mode=1,x\nC=a,b,c,Upload_Mode=2\nP=a,PRT=1\n"
      u"[SHEET2]\nSHEETNAME=Plain\nFLDCNT=1\nA=Code,1\n");
  EXPECT_EQ(sheets[0].uploadMode, u"2");
  EXPECT_EQ(sheets[0].print, 1);
  EXPECT_TRUE(sheets.IsPrtExist());
  EXPECT_EQ(sheets[1].print, 0);
  EXPECT_EQ(sheets.GetSheetUploadMode(u"Orders"), u"2");
}

TEST(SheetKinds, MarksSubmenusAndProgramItems) {
  struct Case {
    std::u16string name;
    std::vector<std::u16string> columnA;
    int mark;
    std::u16string unmarked;
    bool start, end, exec;
  };
  const Case cases[] = {
      {u"#Sales", {u"Code", u"1"}, 1, u"Sales", false, false, false},
      {u"\uFF03Sales", {u"Code", u"1"}, 2, u"Sales", false, false, false},
      {u"<Orders", {}, 0, u"<Orders", true, false, false},
      {u"Returns>", {}, 0, u"Returns>", false, true, false},
      {u"<X>", {}, 0, u"<X>", true, true, false},
      {u"Scan", {u"scan.exe"}, 0, u"Scan", false, false, true},
      {u"Scan", {u"Scan.EXE", u""}, 0, u"Scan", false, false, true},
      {u"Scan", {u"scan.exe", u"x"}, 0, u"Scan", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::U8(c.name));
    auto sheet = MakeSheet(c.name, {testing::Column{c.columnA}});
    EXPECT_EQ(KivGene_GetSheetMark(c.name), c.mark);
    EXPECT_EQ(sheet->UnmarkedName(), c.unmarked);
    EXPECT_EQ(sheet->IsSubMenuStart(), c.start);
    EXPECT_EQ(sheet->IsSubMenuEnd(), c.end);
    EXPECT_EQ(sheet->IsSubMenuMark(), c.start || c.end);
    EXPECT_EQ(sheet->IsExecSheet(), c.exec);
  }
}

TEST_F(GeneTest, SubmenuSymbolsComeFromTheSettingsAndMatchOnlySingleCharacters) {
  WriteSettings(u"[SUBMENU]\nSTARTSYMBOL=(\nENDSYMBOL=))\n");
  auto sheet = MakeSheet(u"(Menu))", {});
  EXPECT_TRUE(sheet->IsSubMenuStart());
  EXPECT_FALSE(sheet->IsSubMenuEnd());
  EXPECT_FALSE(MakeSheet(u"<Menu", {})->IsSubMenuStart());
}

TEST(SheetQueries, DataCellsFromCellThreeOfTheFields) {
  auto sheet = MakeSheet(u"Orders", {testing::Column{{u"data_sheet", u"x", u"DATA_SHEET=yes"}},
                                     testing::Column{{u"Qty", u"1", u"", u"start"}}});
  EXPECT_TRUE(sheet->IsDataExist(u"data_sheet=yes"));
  EXPECT_TRUE(sheet->IsDataExist(u"START"));
  EXPECT_FALSE(sheet->IsDataExist(u"data_sheet"));  // cell 1 is a name
  sheet->fieldCount = 1;
  EXPECT_FALSE(sheet->IsDataExist(u"start"));
}

TEST(SheetQueries, ListQueriesCompareFullOrUnmarkedNames) {
  CKivSheetMan sheets;
  sheets.Append(MakeSheet(u"#Sales", {testing::Column{{u"Code", u"1"}}, testing::Column{{u"Qty", u"1"}},
                                      testing::Column{{u"", u"1"}}, testing::Column{{u"Late", u"1"}}}));
  sheets.Append(MakeSheet(u"Sales", {testing::Column{{u"Item", u"1"}}}, 2));
  sheets.Append(MakeSheet(u"Stock", {testing::Column{{u"Code", u"1"}}, testing::Column{{u"Qty", u"1"}}}, 3));

  std::u16string list;
  EXPECT_EQ(sheets.GetSheetField(u"Stock", list), 2);
  EXPECT_EQ(list, u"[Code],[Qty]");
  list.clear();
  EXPECT_EQ(sheets.GetSheetField(u"Sales", list), 3);
  EXPECT_EQ(list, u"[Code],[Qty][Item]");
  EXPECT_EQ(sheets.GetSrcSheetName(u"Sales"), u"#Sales");
  EXPECT_EQ(sheets.GetSrcSheetName(u"#Sales"), u"");
  EXPECT_TRUE(sheets.IsSheetExist(u"#Sales"));
  EXPECT_FALSE(sheets.IsSheetExist(u"sales"));
  EXPECT_EQ(sheets.GetFieldNum(u"Stock", u"Qty"), 2);
  EXPECT_EQ(sheets.GetFieldNum(u"Stock", u"qty"), 0);
  EXPECT_EQ(sheets.GetFieldNum(u"#Sales", u"Late"), 4);
  EXPECT_EQ(sheets.GetFieldName(u"Sales", 1), u"Item");
  EXPECT_EQ(sheets.FindSheet(u"Stock")->number, 3);
  sheets.SetUseSheet(u"Stock");
  EXPECT_EQ(sheets[2].used, 1);
  EXPECT_EQ(sheets[0].used, 0);
  EXPECT_EQ(sheets.IsMakedMenu(u"Stock"), 0);
}

TEST_F(GeneTest, GlobalValuesOfTheDesignIni) {
  CurrentRun().designIni = WriteDesignIni(
      u"[FILE]\nDBBOOK=C:\\a\\data.XLSX\nTYPE=CSV\n[MODE]\nOUTPUT=REALTIME\n[SHEET1]\nFONTCOLOR=,,\n"
      u"[SHEET2]\nSHEETCOLOR=1,2,3\n");
  EXPECT_EQ(KivGene_GetFileType(), u"CSV");
  EXPECT_EQ(KivGene_GetOutputMode(), u"REALTIME");
  EXPECT_EQ(KivGene_GetLookupMode(), u"");
  EXPECT_EQ(KivGene_GetFontColor(u"SHEET1"), u"000,000,000");
  EXPECT_EQ(KivGene_GetSheetColor(u"SHEET1"), u"255,248,211");
  EXPECT_EQ(KivGene_GetSheetColor(u"SHEET2"), u"1,2,3");
  EXPECT_EQ(KivGene__GetDriver(),
            u"Driver={Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)};dbq=C:\\a\\data.XLSX;"
            u"READONLY=FALSE;EXCLUSIVE=Yes;");
  WriteDesignIni(u"[FILE]\nDBBOOK=data.xlsm\n");
  EXPECT_EQ(KivGene__GetDriver(), u"Driver={Microsoft Excel Driver (*.xls)};dbq=data.xlsm;READONLY=FALSE;EXCLUSIVE=Yes;");
}

TEST_F(GeneTest, DirValuesGoIntoTheRunState) {
  const std::u16string design =
      WriteDesignIni(u"[DIR]\nAPPINI=Shop\nUSERDATA=C:\\Data\nSYSTEM=C:\\Kiv\n[SHEET1]\nSHEETNAME=A\n");
  KivGene_SetDesignIni(design);
  KivGene_ReadSheets();
  EXPECT_EQ(CurrentRun().designIni, design);
  EXPECT_EQ(CurrentRun().appIni, u"Shop");
  EXPECT_EQ(CurrentRun().userData, u"C:\\Data");
  EXPECT_EQ(CurrentRun().system, u"C:\\Kiv");
  EXPECT_EQ(CurrentRun().sheets.size(), 1u);
  KivGene_DeleteSheets();
  EXPECT_TRUE(CurrentRun().sheets.empty());
}

TEST_F(GeneTest, ItemCountsAndColourTexts) {
  EXPECT_EQ(KivGene_GetItemCount(u"a,b,,c"), 0);  // the extra-field switch is off
  CurrentRun().extraFieldSwitch = 1;
  EXPECT_EQ(KivGene_GetItemCount(u"a,b,,c"), 4);
  EXPECT_EQ(KivGene_GetItemCount(u""), 1);
  EXPECT_EQ(KivGene_GetItemCount(nullptr), 0);
  EXPECT_EQ(KivGene_RGBToText(255 | (128 << 8)), u"255,128,000");
  EXPECT_EQ(KivGene_RGBToText(0xFFFFFFFFu), u"255,255,255");
}

TEST(VersionText, LastComponentDropped) {
  EXPECT_EQ(VersionText(u"1, 31, 0, 0"), u"1.31.0");
  EXPECT_EQ(VersionText(u"2.0.1.7"), u"2.0.1");
  EXPECT_EQ(VersionText(u"0.0.0.0"), u"0.0.0");
  EXPECT_EQ(VersionText(u"\t3,\t4"), u"3");
  EXPECT_EQ(VersionText(u"7"), u"7");
}

}  // namespace
}  // namespace kiv::gene
