#include <gtest/gtest.h>

#include <string>

#include "chain_fixture.h"
#include "common/csv.h"
#include "kivgene/exit_codes.h"
#include "kivgene/menu_form_ini.h"
#include "kivgene/menu_ini.h"
#include "kivgene/profile_value.h"
#include "platform/codepage/format.h"

namespace kiv::gene {
namespace {

class MenuFiles : public testing::ChainTest {
 protected:
  void Design(std::u16string_view sheets) {
    PrepareRun(u"[DIR]\nAPPINI=Shop\nUSERDATA=C:\\Data\nSYSTEM=C:\\Kiv\n" + std::u16string(sheets));
    MakeDir("C/Data/SPEC/Shop/9");
  }
  std::u16string Menu(std::u16string_view section, std::u16string_view key) {
    return ReadProfileValue(u"C:\\Data\\SPEC\\Shop\\9\\_Menu.ini", section, key, u"(none)");
  }
  std::u16string Form(std::u16string_view section, std::u16string_view key) {
    return ReadProfileValue(u"C:\\Data\\SPEC\\Shop\\9\\_MenuFrm.ini", section, key, u"(none)");
  }
};

TEST_F(MenuFiles, MainRowsOfApplicationsProgramsAndDataSheets) {
  Design(u"[SHEET1]\nSHEETNAME=Orders\n[SHEET2]\nSHEETNAME=Stock\n[SHEET3]\nSHEETNAME=Scan\nA=scan.exe\n"
         u"[SHEET4]\nSHEETNAME=#Prices\n[SHEET5]\nSHEETNAME=Log\nFLDCNT=1\nA=Code,1,data_sheet=yes\n");
  ASSERT_EQ(KivGene_CreateMenuIni(), kOk);
  EXPECT_EQ(Menu(u"MAIN", u"1"), u"Orders,01,02,02,app,Orders.ini");
  EXPECT_EQ(Menu(u"MAIN", u"2"), u"Stock,01,02,03,app,Stock.ini");
  EXPECT_EQ(Menu(u"MAIN", u"3"), u"Scan,01,02,04,exec,scan.exe");
  EXPECT_EQ(Menu(u"MAIN", u"4"), u",01,02,05,blank,");  // the template's row
  EXPECT_EQ(CurrentRun().sheets[1].menuRow, 2);
  EXPECT_EQ(CurrentRun().sheets[1].menuRowMade, 1);
  EXPECT_EQ(CurrentRun().sheets[3].menuRowMade, 0);
  EXPECT_EQ(CurrentRun().sheets[4].menuRowMade, 0);
}

TEST_F(MenuFiles, SubmenuPageTakesItsSheetsUpToTheEndMarker) {
  Design(u"[SHEET1]\nSHEETNAME=<Inventory\n[SHEET2]\nSHEETNAME=Count\n[SHEET3]\nSHEETNAME=Move\n"
         u"[SHEET4]\nSHEETNAME=Done>\n[SHEET5]\nSHEETNAME=Ship\n");
  ASSERT_EQ(KivGene_CreateMenuIni(), kOk);
  EXPECT_EQ(Menu(u"MAIN", u"1"), u"Inventory,03,04,02,menu,MENU_01");
  EXPECT_EQ(Menu(u"MAIN", u"2"), u"Ship,01,02,03,app,Ship.ini");
  EXPECT_EQ(Menu(u"MENU_01", u"TITLE"), u"Inventory");
  EXPECT_EQ(Menu(u"MENU_01", u"ROWS"), u"5");
  EXPECT_EQ(Menu(u"MENU_01", u"SENDMENU"), u"1");
  EXPECT_EQ(Menu(u"MENU_01", u"1"), u"Count,01,02,02,app,Count.ini");
  EXPECT_EQ(Menu(u"MENU_01", u"2"), u"Move,01,02,03,app,Move.ini");
  EXPECT_EQ(Menu(u"MENU_01", u"3"), u",01,02,04,blank,");
  EXPECT_EQ(Menu(u"MENU_01", u"F1"), u",00,00,07,back,");
  EXPECT_EQ(Menu(u"MENU_01", u"F4"), u",00,00,11,main,");
  EXPECT_EQ(CurrentRun().sheets[2].menuRow, 2);
}

TEST_F(MenuFiles, AtMostFiveRowsAPage) {
  std::u16string sheets;
  for (int n = 1; n <= 7; ++n) sheets += kiv::text::Format(u"[SHEET%d]\nSHEETNAME=App%d\n", n, n);
  Design(sheets);
  ASSERT_EQ(KivGene_CreateMenuIni(), kOk);
  EXPECT_EQ(Menu(u"MAIN", u"5"), u"App5,01,02,06,app,App5.ini");
  EXPECT_EQ(Menu(u"MAIN", u"6"), u"(none)");
  EXPECT_EQ(CurrentRun().sheets[5].menuRowMade, 0);
  EXPECT_EQ(CurrentRun().sheets[6].menuRow, 0);
}

// The program's arguments read back through the menu's CSV rule as one field, quotes and all.
TEST_F(MenuFiles, ProgramArgumentsStayOneField) {
  Design(u"[SHEET1]\nSHEETNAME=Scan\nA=scan.exe\nB=-f\nC=\"say \"\"hi\"\"\"\n");
  ASSERT_EQ(KivGene_CreateMenuIni(), kOk);
  std::u16string line = Menu(u"MAIN", u"1");
  EXPECT_EQ(line, u"Scan,01,02,02,exec,scan.exe,\"-f say \"\"hi\"\"\"");
  char16_t* cursor = line.data();
  for (int field = 0; field < 6; ++field) kiv::cmn::Kiv_CsvGetFldText(&cursor);
  EXPECT_EQ(std::u16string(kiv::cmn::Kiv_CsvGetFldText(&cursor)), u"-f say \"hi\"");
}

TEST_F(MenuFiles, SettingsPagesFollowWhatIsInUse) {
  Design(u"[SHEET1]\nSHEETNAME=Orders\n");
  WriteOnC("Kiv/VUVUDUZ/KivLinkS.ini", "[APP]\r\nEXIT=1\r\n");
  ASSERT_EQ(KivGene_CreateMenuIni(), kOk);
  EXPECT_EQ(Menu(u"ENVMAKE", u"1"), u"Send and restart,01,02,02,iobox /msgno=10005 /restart,KivFlink.exe,");
  EXPECT_EQ(Menu(u"ENVSET", u"3"), u"Link server,01,02,04,blank,LINKSET,");
  EXPECT_EQ(Menu(u"ENVSET", u"4"), u"Printer,01,02,05,blank,PRTSET,");

  Design(u"[SHEET1]\nSHEETNAME=Orders\nFLDCNT=1\nA=Code,1,,prt=1\n");
  std::filesystem::remove(OnC("Kiv/VUVUDUZ/KivLinkS.ini"));
  ASSERT_EQ(KivGene_CreateMenuIni(), kOk);
  EXPECT_EQ(Menu(u"ENVSET", u"3"), u"Link server,01,02,04,blank,LINKSET,");
  EXPECT_EQ(Menu(u"ENVSET", u"4"), u"Printer,01,02,05,menu,PRTSET,");
}

// A read-only template still gives a menu that the generator can fill.
TEST_F(MenuFiles, ReadOnlyTemplateGivesAWritableCopy) {
  std::filesystem::permissions(OnC("Kiv/GENEMAN/9/en/INI/_Menu.ini"), std::filesystem::perms::owner_read);
  Design(u"[SHEET1]\nSHEETNAME=Orders\n");
  ASSERT_EQ(KivGene_CreateMenuIni(), kOk);
  EXPECT_EQ(Menu(u"MAIN", u"1"), u"Orders,01,02,02,app,Orders.ini");
}

TEST_F(MenuFiles, FormSwitchesAndDataSend) {
  struct Case {
    std::u16string mode;
    std::u16string db;
    std::u16string mt;
  };
  const Case cases[] = {{u"OUTPUT=REALTIME\n", u"1", u"0"},
                        {u"LOOKUP=REALTIME\n", u"0", u"1"},
                        {u"OUTPUT=realtime\nLOOKUP=REALTIME\n", u"0", u"1"}};
  for (const Case& c : cases) {
    Design(u"[MODE]\n" + c.mode);
    ASSERT_EQ(KivGene_CreateMenuFormIni(), kOk);
    EXPECT_EQ(Form(u"REALTIME", u"DB"), c.db) << testing::U8(c.mode);
    EXPECT_EQ(Form(u"REALTIME", u"MT"), c.mt) << testing::U8(c.mode);
  }
  EXPECT_EQ(Form(u"DATASEND", u"PATH"), u"C:\\Kiv\\VUVUDUZ\\");
  EXPECT_EQ(Form(u"DATASEND", u"EXE"), u"KivFlink.exe");  // the template's
  // The profile reader takes one pair of quotes off.
  EXPECT_EQ(Form(u"DATASEND", u"ARG"),
            u"\"/Y={USB,,} /T \"\"\",$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001,\"\"\" \"\"C:\\Kiv\\VUVUDUZ\"\"\"");
}

}  // namespace
}  // namespace kiv::gene
