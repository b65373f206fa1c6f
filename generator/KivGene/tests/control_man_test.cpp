#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gene_test_support.h"
#include "kivgene/control_man.h"
#include "kivgene/exit_codes.h"
#include "kivgene/run_state.h"

namespace kiv::gene {
namespace {

using testing::Column;
using testing::MakeSheet;

class Model : public testing::GeneTest {
 protected:
  void SetUp() override {
    GeneTest::SetUp();
    CurrentRun().masterSheets.Append(MakeSheet(u"Items", {Column{{u"Code", u"1"}}, Column{{u"Name", u"x"}}}));
    CurrentRun().sheets.Append(MakeSheet(u"Orders", {}));
  }
};

TEST_F(Model, EmptySheetHasOneEmptyPageAndDefaultFocus) {
  CKivGeneMan manager;
  auto sheet = MakeSheet(u"#Stock", {});
  ASSERT_EQ(manager.Create(*sheet), kOk);
  EXPECT_TRUE(manager.controls.empty());
  ASSERT_EQ(manager.pages.size(), 1u);
  EXPECT_TRUE(manager.pages[0]->controlIds.empty());
  EXPECT_EQ(manager.IsRecordsEntries(), 1);
  EXPECT_EQ(manager.GetStartFocusID(), 2001);
  EXPECT_EQ(manager.GetLoopFocusID(), 2001);
  EXPECT_EQ(manager.applicationName, u"Stock");
  EXPECT_EQ(manager.dataSheetFlag, 1);
  EXPECT_EQ(manager.sheetMark, 1);
  EXPECT_EQ(manager.HasAttributeTokens(), 0);
  EXPECT_EQ(manager.IsLastEntry(), 1);
}

TEST_F(Model, ProgramItemsAndSubmenuMarkersMakeNoControls) {
  for (const std::u16string name : {u"Tools", u"<Menu", u"Menu>"}) {
    CKivGeneMan manager;
    auto sheet = MakeSheet(name, {Column{{name == u"Tools" ? u"scan.exe" : u"Code", u""}}, Column{{u"Qty", u"1"}}});
    ASSERT_EQ(manager.Create(*sheet), kOk);
    EXPECT_TRUE(manager.controls.empty()) << testing::U8(name);
  }
}

TEST_F(Model, ColumnValuesReachTheirControls) {
  auto sheet = MakeSheet(u"Orders", {Column{{u"Code", u"ABC"}, u'R'}, Column{{u"Qty"}}});
  sheet->textColors1[1] = 255;
  sheet->textColors2[1] = 65280;
  sheet->backColors[1] = 16711680;
  CKivGeneMan manager;
  ASSERT_EQ(manager.Create(*sheet), kOk);
  const CKivGene& caption = *manager.controls[0];
  const CKivGene& code = *manager.controls[1];
  EXPECT_EQ(code.alignment, u"R");
  EXPECT_EQ(code.textColor1, 255u);
  EXPECT_EQ(code.textColor2, 65280u);
  EXPECT_EQ(code.backColor, 16711680u);
  EXPECT_EQ(caption.textColor1, 255u);
  EXPECT_EQ(caption.backColor, 16711680u);
  EXPECT_EQ(caption.alignment, u"L");
  EXPECT_EQ(manager.controls[3]->sample, u"");  // a column without cell 2
  EXPECT_EQ(manager.controls[3]->backColor, 0xFFFFFFFFu);
}

TEST_F(Model, RecordsEntriesFlag) {
  struct Case {
    const char* what;
    std::vector<Column> columns;
    int expected;
  };
  const Case cases[] = {
      {"one lookup key field and two filled fields",
       {{{u"Code", u"1", u"", u"lookup=Items", u"lookup_key"}},
        {{u"Name", u"x", u"", u"lookup=Items", u"lookup_col=Name"}},
        {{u"Code2", u"x", u"", u"lookup=Items", u"lookup_col=Code", u"ctrl=label"}}},
       0},
      {"plus a plain entry field",
       {{{u"Code", u"1", u"", u"lookup=Items", u"lookup_key"}},
        {{u"Name", u"x", u"", u"lookup=Items", u"lookup_col=Name"}},
        {{u"Qty", u"1"}}},
       1},
      {"app_type=output overrides", {{{u"Code", u"1", u"", u"lookup=Items", u"lookup_key", u"app_type=output"}}}, 1},
      {"app_type=lookup on the first control", {{{u"Code", u"1", u"", u"app_type=lookup"}}, {{u"Qty", u"1"}}}, 0},
      {"two lookup entry fields", {{{u"A", u"1", u"", u"lookup=Items"}}, {{u"B", u"1", u"", u"lookup=Items"}}}, 1},
      {"a select entry field", {{{u"A", u"1", u"", u"select=Items,x=y"}}, {{u"B", u"1", u"", u"lookup=Items"}}}, 0},
      {"a clock", {{{u"A", u"1", u"", u"lookup=Items"}}, {{u"Now", u"hhmm", u"", u"ctrl=clock"}}}, 1},
      {"a result field", {{{u"A", u"1", u"", u"lookup=Items", u"check_result=B"}}, {{u"B", u"1"}}}, 1},
      {"an output library", {{{u"A", u"1", u"", u"lookup=Items", u"prt=x"}}}, 1},
      {"only display fields", {{{u"A", u"=x"}}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto sheet = MakeSheet(u"Orders", c.columns);
    CKivGeneMan manager;
    ASSERT_EQ(manager.Create(*sheet), kOk);
    EXPECT_EQ(manager.IsRecordsEntries(), c.expected);
  }
}

TEST_F(Model, FocusIdsAndNameLookups) {
  auto sheet = MakeSheet(u"Orders", {Column{{u"Code", u"=x"}}, Column{{u"Qty", u"1", u"", u"loop"}},
                                     Column{{u"Qty", u"2", u"", u"start"}}});
  CKivGeneMan manager;
  ASSERT_EQ(manager.Create(*sheet), kOk);
  EXPECT_EQ(manager.GetStartFocusID(), 2002);
  EXPECT_EQ(manager.GetLoopFocusID(), 2001);
  EXPECT_EQ(manager.GetCtrlIDFromFieldName(u"Qty"), 2001);
  EXPECT_EQ(manager.GetCtrlIDFromFieldName(u"Code"), 3001);
  EXPECT_EQ(manager.GetCtrlIDFromFieldName(u"qty"), 0);
  EXPECT_EQ(manager.FindByName(u"Qty")->controlKind, kCaption);  // captions carry the name too

  auto noFlags = MakeSheet(u"Orders", {Column{{u"Code", u"=x"}}, Column{{u"Qty", u"1"}}});
  CKivGeneMan plain;
  ASSERT_EQ(plain.Create(*noFlags), kOk);
  EXPECT_EQ(plain.GetStartFocusID(), 2001);
  EXPECT_EQ(plain.GetLoopFocusID(), 2001);
}

TEST_F(Model, OutputKeyList) {
  auto sheet = MakeSheet(u"Orders", {Column{{u"Code", u"1", u"", u"output_key"}}, Column{{u"Qty", u"1", u"", u"output_key",
                                                                                         u"output_col=Amount"}},
                                     Column{{u"Note", u"x"}}});
  CKivGeneMan manager;
  ASSERT_EQ(manager.Create(*sheet), kOk);
  EXPECT_EQ(manager.GetOutputKeyList(), u"Code=$2001,Amount=$2002");

  auto none = MakeSheet(u"Orders", {Column{{u"Code", u"1"}}});
  CKivGeneMan plain;
  ASSERT_EQ(plain.Create(*none), kOk);
  EXPECT_EQ(plain.GetOutputKeyList(), u"");
}

TEST(GetPage, AppendsWhenThereIsNoPageAtTheIndex) {
  CKivGeneMan manager;
  CKivGenePage* first = manager.GetPage(0);
  CKivGenePage* second = manager.GetPage(1);
  EXPECT_EQ(manager.GetPage(0), first);
  CKivGenePage* third = manager.GetPage(2);
  EXPECT_EQ(manager.pages.size(), 3u);
  EXPECT_NE(third, second);
  EXPECT_EQ(manager.pages[2].get(), third);
}

}  // namespace
}  // namespace kiv::gene
