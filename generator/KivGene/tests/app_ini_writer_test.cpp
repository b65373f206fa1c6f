#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gene_test_support.h"
#include "kivgene/app_ini_frame.h"
#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"
#include "kivgene/exit_codes.h"
#include "kivgene/run_state.h"
#include "kivgene/sort_string_array.h"
#include "platform/files/files.h"

namespace kiv::gene {
namespace {

using testing::Column;
using testing::MakeSheet;
using testing::U8;

class AppIni : public testing::GeneTest {
 protected:
  void SetUp() override {
    GeneTest::SetUp();
    CurrentRun().system = u"C:\\Kiv";
    CurrentRun().currentType = u"9";
  }
  // A one-field sheet with every colour set to one value.
  static std::unique_ptr<CKivSheet> ColouredSheet(std::int32_t colour) {
    auto sheet = MakeSheet(u"Stock", {Column{{u"Code", u"1"}}});
    sheet->sheetColor = u",,";
    sheet->fontColor = u"000,000,000";
    sheet->textColors1[1] = colour;
    sheet->textColors2[1] = colour;
    sheet->backColors[1] = -1;
    sheet->menuRow = 1;
    return sheet;
  }
};

TEST_F(AppIni, BytesOpenWithTheMarkAndEndEveryLineWithCrLf) {
  CurrentRun().version = u"1.31.0";
  AppIniText out;
  KivGene_PrintVER(out);
  out.Header(u"LISTCTRL");
  out.Numbered(7, u"a,b");
  const std::string expected("\xFF\xFE[\0V\0E\0R\0]\0\r\0\n\0", 16);
  EXPECT_EQ(out.Bytes().substr(0, 16), expected);
  EXPECT_EQ(U8(out.Text()), "[VER]\r\nVER=1.31.0\r\n\r\n[LISTCTRL]\r\n07=a,b\r\n");
}

TEST_F(AppIni, FileIsReplacedOrTheFailureCodeReturned) {
  MakeDir("C/SPEC");
  WriteOnC("SPEC/Stock.ini", "old contents that are longer than the new ones");
  AppIniText out;
  out.Header(u"ENTRY");
  EXPECT_EQ(KivGene_WriteAppIniFile(u"C:\\SPEC\\Stock.ini", out), kOk);
  EXPECT_EQ(ReadOnC("SPEC/Stock.ini"), out.Bytes());
  EXPECT_EQ(KivGene_WriteAppIniFile(u"C:\\NOWHERE\\Stock.ini", out), kAppIniCreate);
  EXPECT_FALSE(std::filesystem::exists(OnC("NOWHERE")));

  // A file that cannot be replaced keeps its old contents whole, and nothing is left beside it.
  ASSERT_TRUE(win::SetFileAttributes(u"C:\\SPEC\\Stock.ini", win::FILE_ATTRIBUTE_READONLY));
  AppIniText other;
  other.Header(u"VER");
  EXPECT_EQ(KivGene_WriteAppIniFile(u"C:\\SPEC\\Stock.ini", other), kAppIniCreate);
  EXPECT_EQ(ReadOnC("SPEC/Stock.ini"), out.Bytes());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(OnC("SPEC")), {}), 1);
}

TEST_F(AppIni, SheetFileGoesToTheTypesFolder) {
  CurrentRun().userData = u"C:\\Data";
  CurrentRun().appIni = u"Shop";
  MakeDir("C/Data/SPEC/Shop");
  AppIniText out;
  out.Header(u"VER");
  auto sheet = MakeSheet(u"Stock", {});
  EXPECT_EQ(KivGene_WriteAppIni(*sheet, out), kOk);
  EXPECT_EQ(ReadOnC("Data/SPEC/Shop/9/Stock.ini"), out.Bytes());
  EXPECT_EQ(KivGene_WriteAppIni(*sheet, out), kOk);  // the folder exists now
  CurrentRun().appIni = u"Missing";
  EXPECT_EQ(KivGene_WriteAppIni(*sheet, out), kAppIniCreate);  // only the last level is made
}

TEST_F(AppIni, SortStringArrayKeepsCaseInAddingAndIgnoresItInSorting) {
  CSortStringArray array;
  for (const char16_t* text : {u"exec_b", u"EXEC_A", u"Exec_B", u"exec_b", u"exec_a"}) array.AddUnique(text);
  array.Sort();
  EXPECT_EQ(array.elements, (std::vector<std::u16string>{u"EXEC_A", u"exec_a", u"exec_b", u"Exec_B"}));
  AppIniText out;
  array.PrintNumbered(out, u"EXEC");
  CKivGene control;
  control.fieldName = u"Qty";
  CSortStringArray::PrintNamed(out, u"EXEC_2002", control, {u"arg=\"$2003\"", u"; kept"});
  EXPECT_EQ(U8(out.Text()),
            "\r\n[EXEC]\r\n01=EXEC_A\r\n02=exec_a\r\n03=exec_b\r\n04=Exec_B\r\n"
            "\r\n[EXEC_2002]\r\n_name=\"Qty\"\r\narg=\"$2003\"\r\n; kept\r\n");
}

TEST_F(AppIni, FontListStopsAtTheFirstEmptyValue) {
  WriteAppSheet(u"[FONT]\n01=Tahoma,90,B\n02=Courier,120,AU\n03=\n04=Arial,80\n");
  AppIniText out;
  KivGene_PrintFONT(out);
  EXPECT_EQ(U8(out.Text()), "[FONT]\r\n01=Tahoma,90,B\r\n02=Courier,120,AU\r\n");
}

TEST_F(AppIni, SchemeColoursOfTheMenuRow) {
  struct Case {
    std::uint8_t menuRow;
    const char* background;
    const char* focus;
  };
  for (const Case& c : {Case{1, "247,227,227", "255,087,087"}, Case{2, "255,229,204", "255,159,064"},
                        Case{3, "239,239,210", "168,169,000"}, Case{4, "227,247,227", "000,191,000"},
                        Case{5, "218,231,247", "064,159,255"}, Case{7, "247,227,227", "255,087,087"},
                        Case{0, "247,227,227", "255,087,087"}}) {
    auto sheet = ColouredSheet(0x800000);
    sheet->menuRow = c.menuRow;
    CKivGeneMan model;
    AppIniText out;
    KivGene_PrintCOLOR(out, *sheet, model);
    EXPECT_EQ(U8(out.Text()), std::string("\r\n[COLOR]\r\n01=255,255,255\r\n02=000,000,000\r\n03=000,000,128\r\n04=") +
                                  c.background + "\r\n05=" + c.focus + "\r\n")
        << int(c.menuRow);
  }
}

TEST_F(AppIni, BackgroundAndFocusOverrides) {
  WriteSettings(u"[APP_BACKCOLOR]\n02=001,002,003\n03=009,009,009\n");
  WriteAppSheet(u"[BACKCOLOR]\n03=010,020,030\n[FOCUSCOLOR]\n02=100,100,100\n");
  struct Case {
    std::uint8_t menuRow;
    const char16_t* sheetColour;
    const char* background;
    const char* focus;
  };
  for (const Case& c : {Case{2, u",,", "001,002,003", "100,100,100"}, Case{3, u",,", "010,020,030", "168,169,000"},
                        Case{3, u"050,060,070", "050,060,070", "168,169,000"}}) {
    auto sheet = ColouredSheet(0x800000);
    sheet->menuRow = c.menuRow;
    sheet->sheetColor = c.sheetColour;
    CKivGeneMan model;
    AppIniText out;
    KivGene_PrintCOLOR(out, *sheet, model);
    const std::string text = U8(out.Text());
    EXPECT_NE(text.find(std::string("\r\n04=") + c.background + "\r\n05=" + c.focus + "\r\n"), std::string::npos)
        << text;
  }
}

TEST_F(AppIni, ColumnColoursAreAddedOnceInListOrder) {
  auto sheet = MakeSheet(u"Stock", {Column{{u"Code", u"1"}}, Column{{u"Qty", u"1"}}, Column{{u"Name", u"x"}}});
  sheet->sheetColor = u"200,200,200";
  sheet->fontColor = u"255,255,255";
  sheet->menuRow = 1;
  sheet->textColors1 = {0, 0xFFFFFF, 0x0000FF, 0x800000};  // white, red, dark blue
  sheet->textColors2 = {0, 0x00FF00, 0x0000FF, 0xFFFFFF};  // green, red again, white
  sheet->backColors = {0, -1, 0xC8C8C8, 0x010203};         // none, the sheet colour, new
  CKivGeneMan model;
  AppIniText out;
  KivGene_PrintCOLOR(out, *sheet, model);
  EXPECT_EQ(U8(out.Text()),
            "\r\n[COLOR]\r\n01=255,255,255\r\n02=255,255,255\r\n03=000,000,128\r\n04=200,200,200\r\n"
            "05=255,087,087\r\n06=255,000,000\r\n07=000,255,000\r\n08=003,002,001\r\n");
  EXPECT_EQ(model.colourTable.at(u"255,255,255"), 2);
  EXPECT_EQ(model.colourTable.at(u"000,000,128"), 3);
  EXPECT_EQ(model.colourTable.at(u"255,000,000"), 6);
  EXPECT_EQ(model.colourTable.at(u"003,002,001"), 8);
  EXPECT_EQ(model.colourTable.size(), 7u);
}

TEST_F(AppIni, BitmapsDialogAndEntry) {
  CKivGeneMan model;
  for (const auto& [id, ctrl] : std::vector<std::pair<int, std::u16string>>{
           {2001, u"EDIT"}, {2003, u"Clock"}, {2004, u"CLOCKS"}, {2005, u"CLOCK"}}) {
    auto control = std::make_unique<CKivGene>();
    control->controlId = id;
    control->controlClass = ctrl;
    model.controls.push_back(std::move(control));
  }
  AppIniText out;
  KivGene_PrintBITMAP(out, model);
  KivGene_PrintDIALOG(out, model);
  KivGene_PrintENTRY(out);
  EXPECT_EQ(U8(out.Text()),
            "\r\n[BITMAP]\r\n01=area_title.bmp\r\n02=btn_end.bmp\r\n03=btn_prev.bmp\r\n04=btn_next.bmp\r\n"
            "05=btn_entry.bmp\r\n"
            "\r\n[DIALOG]\r\nBACKCOLOR=04\r\nFOCUSCOLOR=05\r\nBMP=\r\nRECT=000,000,240,300\r\nROUND=0,0\r\n"
            "CLOCK=2003,2005\r\n"
            "\r\n[ENTRY]\r\nSOUND=Kiv.wav\r\nHELZ=3800\r\nTIME=75\r\n");

  CKivGeneMan printing;
  printing.outputButton = u"btn_prt.bmp";
  AppIniText second;
  KivGene_PrintBITMAP(second, printing);
  KivGene_PrintDIALOG(second, printing);
  const std::string text = U8(second.Text());
  EXPECT_NE(text.find("\r\n05=btn_prt.bmp\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nCLOCK=\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kiv::gene

namespace kiv::gene {
namespace {

// The frame sections of a sheet on menu row 3 without a colour of its own, one font pair, a red
// caption and a clock; the terminal's reader tests read the same file.
TEST_F(AppIni, FrameSectionsMatchTheGoldenFile) {
  CurrentRun().version = u"1.31.0";
  WriteAppSheet(u"[FONT]\n01=Tahoma,90,B\n02=Courier,120,AU\n");
  auto sheet = ColouredSheet(0);
  sheet->menuRow = 3;
  sheet->textColors1[1] = 0x0000FF;
  CKivGeneMan model;
  model.outputButton = u"btn_prt.bmp";
  auto clock = std::make_unique<CKivGene>();
  clock->controlId = 2003;
  clock->controlClass = u"CLOCK";
  model.controls.push_back(std::move(clock));
  AppIniText out;
  KivGene_PrintVER(out);
  KivGene_PrintFONT(out);
  KivGene_PrintCOLOR(out, *sheet, model);
  KivGene_PrintBITMAP(out, model);
  KivGene_PrintDIALOG(out, model);
  KivGene_PrintENTRY(out);
  out.EmptyLine();
  EXPECT_EQ(out.Bytes(), testing::SourceFileContent("generator/KivGene/tests/golden/app_ini_frame.ini"));
}

}  // namespace
}  // namespace kiv::gene
