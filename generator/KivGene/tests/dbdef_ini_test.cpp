#include <gtest/gtest.h>

#include <string>

#include "chain_fixture.h"
#include "kivgene/dbdef_ini.h"
#include "kivgene/exit_codes.h"

namespace kiv::gene {
namespace {

class DBDef : public testing::ChainTest {
 protected:
  std::string Text() { return testing::U8(testing::Utf16Text(ReadOnC("Data/SPEC/Shop/9/_DBDef.ini"))); }
  void Design(std::u16string_view sheets, std::u16string_view appSheet) {
    WriteOnC("Kiv/GENEMAN/9/en/APPINI/AppSheet.ini", testing::DesignIniBytes(appSheet));
    PrepareRun(u"[DIR]\nAPPINI=Shop\nUSERDATA=C:\\Data\nSYSTEM=C:\\Kiv\n" + std::u16string(sheets));
    CurrentRun().extraFieldSwitch = 1;
  }
};

TEST_F(DBDef, SectionsOfTheSheetsAndTheUsedMasters) {
  struct Case {
    const char* name;
    std::u16string sheets;
    std::u16string appSheet;
    std::string text;
  };
  const std::u16string orders = u"[SHEET1]\nSHEETNAME=Orders\nFLDCNT=2\nA=Code\nB=Qty\nCOLMAXLEN=13,5\nCOLMAXLENA=13,5\n";
  const Case cases[] = {
      {"extra field", orders, u"[ADD_FIELD]\nNAME=Stamp\nSIZE=14\n",
       "[Orders]\r\nFIELD=Code,Qty,Stamp\r\nFIELDLEN=13,5,14\r\nFIELDLENA=13,5,14\r\nTYPE=LINEAR\r\n\r\n"},
      {"no extra field", orders, u"",
       "[Orders]\r\nFIELD=Code,Qty\r\nFIELDLEN=13,5\r\nFIELDLENA=13,5\r\nTYPE=LINEAR\r\n\r\n"},
      {"sizes as a list", orders, u"[ADD_FIELD]\nNAME=Stamp\nSIZE=8,4\n",
       "[Orders]\r\nFIELD=Code,Qty,Stamp\r\nFIELDLEN=13,5,8,4\r\nFIELDLENA=13,5,8,4\r\nTYPE=LINEAR\r\n\r\n"},
      {"no fields", u"[SHEET1]\nSHEETNAME=Empty\nFLDCNT=0\n", u"[ADD_FIELD]\nNAME=Stamp\n",
       "[Empty]\r\nFIELD=,Stamp\r\nFIELDLEN=\r\nFIELDLENA=\r\nTYPE=LINEAR\r\n\r\n"},
      // A negative width would wrap to a record field of 65535 characters.
      {"width -1 is held to 0", u"[SHEET1]\nSHEETNAME=#Sales\nFLDCNT=1\nA=Sum\nCOLMAXLEN=-1\nCOLMAXLENA=9\n", u"",
       "[Sales]\r\nFIELD=Sum\r\nFIELDLEN=0\r\nFIELDLENA=9\r\nTYPE=LINEAR\r\n\r\n"},
      {"width 70000 is held to 65535", u"[SHEET1]\nSHEETNAME=#Sales\nFLDCNT=1\nA=Sum\nCOLMAXLEN=70000\nCOLMAXLENA=9\n",
       u"", "[Sales]\r\nFIELD=Sum\r\nFIELDLEN=65535\r\nFIELDLENA=9\r\nTYPE=LINEAR\r\n\r\n"},
      {"menu markers and program items", u"[SHEET1]\nSHEETNAME=<Sub\n[SHEET2]\nSHEETNAME=scan\nA=scan.exe\n"
                                         u"[SHEET3]\nSHEETNAME=Sub>\n",
       u"", ""},
      {"used master", orders + u"[MT_SHEET1]\nSHEETNAME=Idle\nFLDCNT=1\nA=Id\n"
                               u"[MT_SHEET2]\nSHEETNAME=Items\nFLDCNT=2\nA=Code\nB=Name\nCOLMAXLEN=13,20\nCOLMAXLENA=13,10\n",
       u"[ADD_FIELD]\nNAME=Stamp\nSIZE=14\n",
       "[Orders]\r\nFIELD=Code,Qty,Stamp\r\nFIELDLEN=13,5,14\r\nFIELDLENA=13,5,14\r\nTYPE=LINEAR\r\n\r\n"
       "[Items]\r\nFIELD=Code,Name\r\nFIELDLEN=13,20\r\nFIELDLENA=13,10\r\nTYPE=BINARY\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Design(c.sheets, c.appSheet);
    CurrentRun().masterSheets.SetUseSheet(u"Items");
    ASSERT_EQ(KivGene_OutDBDefIni(), kOk);
    const std::string bytes = ReadOnC("Data/SPEC/Shop/9/_DBDef.ini");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(Text(), c.text);
  }
}

}  // namespace
}  // namespace kiv::gene
