/*
 * Checks the look-up definitions that KivGene_PrintLOOKUP derives from the fields tied to a master
 * sheet. A key field gives an entry in the [LOOKUP] list and a section named after its id, and the
 * display fields of the same master become the SET targets of that section. The master sheets and
 * the path of the design INI are read from the shared run state, so the fixture fills them before
 * a test prints. Printing also marks masters as used in that state, which the tests read back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gene_test_support.h"
#include "kivgene/app_ini_lookup.h"
#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"
#include "kivgene/run_state.h"

namespace kiv::gene {
namespace {

using testing::Column;
using testing::MakeSheet;
using testing::U8;

// Masters Items (Code, Name, Size, Price) and Prices; the server address comes from the
// settings so that the text does not depend on the host.
class LookupSection : public testing::GeneTest {
 protected:
  void SetUp() override {
    // This override hides the base version, which would not run unless it is called here.
    GeneTest::SetUp();
    WriteSettings(u"[SERVER]\nPORT=12345\nIP=192.168.1.5\n");
    CurrentRun().designIni = WriteDesignIni(u"[FILE]\nMTBOOK=C:\\Data\\MT\\Master.xls\n");
    auto& masters = CurrentRun().masterSheets;
    // The order of the columns matters, because SET counts them from zero: Name is column 2 and
    // gives 1, Price is column 4 and gives 3.
    masters.Append(MakeSheet(u"Items", {Column{{u"Code"}}, Column{{u"Name"}}, Column{{u"Size"}}, Column{{u"Price"}}}));
    masters.Append(MakeSheet(u"Prices", {Column{{u"Code"}}}, 2));
  }

  // An empty sheet name makes a field without a look-up; column 0 with an empty name stands for a
  // look-up that names no column.
  static CKivGene& Add(CKivGeneMan& model, int kind, int id, std::u16string sheet, int column, int key,
                       std::u16string columnName) {
    auto control = std::make_unique<CKivGene>();
    control->controlKind = kind;
    control->controlId = id;
    control->lookupSheet = std::move(sheet);
    control->lookupColumnNumber = column;
    control->lookupKeyFlag = key;
    control->lookupColumn = std::move(columnName);
    model.controls.push_back(std::move(control));
    return *model.controls.back();
  }
  static std::string Lookup(const CKivGeneMan& model) {
    AppIniText out;
    KivGene_PrintLOOKUP(out, model);
    return U8(out.Text());
  }
  // FindSheet must find the name, since its result is used unchecked; ask only for masters that
  // SetUp has appended.
  static bool Used(const char16_t* master) { return CurrentRun().masterSheets.FindSheet(master)->used != 0; }
};

TEST_F(LookupSection, KeyFieldWithTwoDisplayFields) {
  CKivGeneMan model;
  CKivGene& key = Add(model, kEntryField, 2001, u"Items", 1, 1, u"Code");
  key.errorMode.push_back(u'w');  // (assigning a one-unit literal trips a false -Wrestrict of g++ 12)
  // A fixed key field gives LOOP_STATUS=1; the field without this flag in the realtime test gives
  // 0.
  key.fixedFlag = 1;
  // This field has no master, so it must appear neither in the list nor in SET.
  Add(model, kEntryField, 2002, u"", 0, 0, u"");
  Add(model, kDisplayField, 3001, u"Items", 2, 0, u"Name");
  Add(model, kDisplayField, 3002, u"Items", 4, 0, u"Price");
  EXPECT_EQ(Lookup(model),
            "[LOOKUP]\r\n01=2001,LOOKUP_2001\r\n\r\n"
            "[LOOKUP_2001]\r\nREALTIME=0\r\nFILENAME=Items.txt\r\nIP=192.168.1.5\r\nPORT=12345\r\nCMD=ODBC_SELECT_W\r\n"
            "ARG1=Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\Data\\MT\\Master.xls;READONLY=FALSE;EXCLUSIVE=Yes;\r\n"
            "ARG2=SELECT * FROM [Items$] WHERE Code='%s'\r\nSET=3001=1,3002=3\r\nERR=w\r\nLOOP_STATUS=1\r\n\r\n");
  EXPECT_TRUE(Used(u"Items"));
  EXPECT_FALSE(Used(u"Prices"));
}

TEST_F(LookupSection, WhichKeyFieldsGetADefinition) {
  struct Case {
    const char* name;
    bool displayWithoutKey;  // Prices: a display field, no key field
    bool keyWithoutDisplay;  // Prices: a key field, nothing filled
    bool secondKey;          // Items: a second key field
    const char* list;
  };
  for (const Case& c : {Case{"display fields only", true, false, false, "[LOOKUP]\r\n01=2001,LOOKUP_2001\r\n\r\n"},
                        Case{"key without display", false, true, false, "[LOOKUP]\r\n01=2001,LOOKUP_2001\r\n\r\n"},
                        Case{"two keys", false, false, true,
                             "[LOOKUP]\r\n01=2001,LOOKUP_2001\r\n02=2003,LOOKUP_2003\r\n\r\n"}}) {
    // Items has a key and a display field in each case and therefore always gets its definition;
    // only what refers to Prices or adds a second key changes.
    CKivGeneMan model;
    Add(model, kEntryField, 2001, u"Items", 1, 1, u"Code");
    if (c.keyWithoutDisplay) Add(model, kEntryField, 2002, u"Prices", 1, 1, u"Code");
    if (c.secondKey) Add(model, kEntryField, 2003, u"Items", 1, 1, u"Code");
    if (c.displayWithoutKey) Add(model, kDisplayField, 3001, u"Prices", 1, 0, u"Code");
    Add(model, kDisplayField, 3002, u"Items", 2, 0, u"Name");
    const std::string text = Lookup(model);
    // The list entries read LOOKUP_2001 without a bracket in front, so the search stops at the
    // first definition section and the cut leaves just the list.
    EXPECT_EQ(text.substr(0, text.find("[LOOKUP_")), c.list) << c.name;
    // A display field marks its master as used even when no key field leads to it, while a key
    // field with nothing to fill does not.
    EXPECT_EQ(Used(u"Prices"), c.displayWithoutKey) << c.name;
    if (c.secondKey) {
      EXPECT_NE(text.find("[LOOKUP_2003]\r\nREALTIME=0\r\nFILENAME=Items.txt\r\n"), std::string::npos);
    }
    EXPECT_EQ(text.find("Prices"), std::string::npos) << c.name;
    // The mark outlives the model because it sits in the run state; left at 1 by the first case,
    // it would fail the second, which expects 0.
    CurrentRun().masterSheets.FindSheet(u"Prices")->used = 0;
  }
}

// lookup= alone: no column, no key; the field is its own key and fills itself with field -1.
TEST_F(LookupSection, FieldWithoutColumnOrKeyAndRealtimeMode) {
  // The mode is compared with regard to case, so the lower-case spelling leaves REALTIME at 0.
  for (const auto& [mode, realtime] : {std::pair{u"REALTIME", "1"}, std::pair{u"realtime", "0"}}) {
    // MTBOOK is given again because this design INI takes the place of the one from SetUp, and its
    // value must show up as dbq=m.xls.
    CurrentRun().designIni = WriteDesignIni(std::u16string(u"[MODE]\nLOOKUP=") + mode + u"\n[FILE]\nMTBOOK=m.xls\n");
    CKivGeneMan model;
    Add(model, kEntryField, 2001, u"Items", 0, 0, u"");
    EXPECT_EQ(Lookup(model),
              std::string("[LOOKUP]\r\n01=2001,LOOKUP_2001\r\n\r\n[LOOKUP_2001]\r\nREALTIME=") + realtime +
                  "\r\nFILENAME=Items.txt\r\nIP=192.168.1.5\r\nPORT=12345\r\nCMD=ODBC_SELECT_W\r\n"
                  "ARG1=Driver={Microsoft Excel Driver (*.xls)};dbq=m.xls;READONLY=FALSE;EXCLUSIVE=Yes;\r\n"
                  "ARG2=SELECT * FROM [Items$] WHERE ='%s'\r\nSET=2001=-1\r\nERR=\r\nLOOP_STATUS=0\r\n\r\n");
  }
}

TEST_F(LookupSection, NoLookupsWriteTheHeaderAlone) {
  CKivGeneMan model;
  Add(model, kEntryField, 2001, u"", 0, 0, u"");
  EXPECT_EQ(Lookup(model), "[LOOKUP]\r\n\r\n");
}

}  // namespace
}  // namespace kiv::gene
