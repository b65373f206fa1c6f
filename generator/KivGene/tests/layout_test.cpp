#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gene_test_support.h"
#include "kivgene/control_man.h"
#include "kivgene/exit_codes.h"
#include "kivgene/layout.h"
#include "kivgene/run_state.h"

namespace kiv::gene {
namespace {

using testing::Column;
using testing::MakeSheet;

class Layout : public testing::GeneTest {
 protected:
  void SetUp() override {
    GeneTest::SetUp();
    CurrentRun().masterSheets.Append(MakeSheet(u"Items", {Column{{u"Code", u"1"}}, Column{{u"Name", u"x"}}}));
  }

  CKivGeneMan& Build(std::unique_ptr<CKivSheet> sheet) {
    sheet_ = std::move(sheet);
    EXPECT_EQ(manager_.Create(*sheet_), kOk);
    return manager_;
  }

 private:
  std::unique_ptr<CKivSheet> sheet_;
  CKivGeneMan manager_;
};

TEST(WidthOfChars, FactorTimesCharactersCutTowardZero) {
  const int expected[] = {0, 18, 32, 45, 52, 60, 70, 80, 89, 99, 110, 119, 129, 139, 148, 159, 168, 178, 189, 199, 210};
  for (int n = 0; n <= 20; ++n) EXPECT_EQ(WidthOfChars(n), expected[n]) << n;
  EXPECT_EQ(WidthOfChars(23), 241);
}

// One field per case: its kind, id, data type, digits, width and place, and its caption's width.
TEST_F(Layout, SingleFieldCases) {
  struct Case {
    const char* what;
    Column column;
    int kind, id, type, integerDigits, decimalDigits, minus, width, x, y, captionWidth;
  };
  const Case cases[] = {
      {"13 right-aligned digits are a code", {{u"Code", u"1234567890123"}, u'R'}, 1, 2001, 5, 0, 0, 0, 139, 70, 42, 45},
      {"right-aligned 123 is an integer", {{u"Qty", u"123"}, u'R'}, 1, 2001, 3, 3, 0, 0, 45, 70, 42, 38},
      {"left-aligned 12.50 is a decimal", {{u"Price", u"12.50"}}, 1, 2001, 4, 2, 2, 0, 70, 70, 42, 53},
      {"minus decimal with separator room", {{u"Amt", u"-0012.50"}}, 1, 2001, 4, 4, 2, 1, 110, 70, 42, 38},
      {"ten integer digits make a code", {{u"Big", u"1234567890.5"}}, 1, 2001, 5, 0, 0, 0, 129, 70, 42, 38},
      {"four decimals make a code", {{u"Dec4", u"1.2345"}}, 1, 2001, 5, 0, 0, 0, 70, 70, 42, 45},
      {"negative integer", {{u"Neg", u"-123"}, u'R'}, 1, 2001, 3, 3, 0, 1, 60, 70, 42, 38},
      {"integer separator room", {{u"Cnt", u"1234567"}, u'R'}, 1, 2001, 3, 7, 0, 0, 99, 70, 42, 38},
      {"left-aligned number is a code", {{u"Num", u"123"}}, 1, 2001, 5, 0, 0, 0, 45, 70, 42, 38},
      {"date", {{u"Date", u"20081231"}}, 1, 2001, 1, 0, 0, 0, 148, 70, 42, 45},
      {"no such day: a code", {{u"Date", u"20080230"}}, 1, 2001, 5, 0, 0, 0, 89, 70, 42, 45},
      {"time", {{u"Time", u"2359"}}, 1, 2001, 2, 0, 0, 0, 60, 70, 42, 45},
      {"time with colon", {{u"Time", u"23:59"}}, 1, 2001, 2, 0, 0, 0, 60, 70, 42, 45},
      {"time with seconds", {{u"Time", u"235959"}}, 1, 2001, 2, 0, 0, 0, 89, 70, 42, 45},
      {"full-width text", {{u"Name", u"\u54C1\u540D"}}, 1, 2001, 6, 0, 0, 0, 52, 70, 42, 45},
      {"=$IP", {{u"IP", u"=$IP"}}, 2, 3001, 5, 0, 0, 0, 159, 70, 42, 25},
      {"=$SYSINI_INFO_SVIP", {{u"IP", u"=$SYSINI_INFO_SVIP"}}, 2, 3001, 5, 0, 0, 0, 159, 70, 42, 25},
      {"=$DEVICEID", {{u"Dev", u"=$DEVICEID"}}, 2, 3001, 5, 0, 0, 0, 168, 70, 42, 38},
      {"clock of mixed case", {{u"Now", u"hhmm", u"", u"ctrl=Clock"}}, 2, 3001, 7, 0, 0, 0, 60, 70, 42, 38},
      {"clock of 6", {{u"Now", u"hhmmss", u"", u"ctrl=CLOCK"}}, 2, 3001, 7, 0, 0, 0, 89, 70, 42, 38},
      {"clock of 8", {{u"Now", u"yyyymmdd", u"", u"ctrl=clock"}}, 2, 3001, 7, 0, 0, 0, 148, 70, 42, 38},
      {"clock of 12", {{u"Now", u"yymmddhhmmss", u"", u"ctrl=clock"}}, 2, 3001, 7, 0, 0, 0, 210, 26, 64, 38},
      {"clock of 14 wider than the screen", {{u"Now", u"yyyymmddhhmmss", u"", u"ctrl=clock"}}, 2, 3001, 7, 0, 0, 0,
       236, 2, 64, 38},
      {"clock of other length", {{u"Now", u"x", u"", u"ctrl=clock"}}, 2, 3001, 7, 0, 0, 0, 110, 70, 42, 38},
      {"ctrl=LABEL", {{u"Shown", u"ABC", u"", u"ctrl=label"}}, 2, 3001, 5, 0, 0, 0, 45, 70, 42, 53},
      {"ctrl=EDIT on a = sample", {{u"In", u"=x", u"", u"ctrl=Edit"}}, 1, 2001, 5, 0, 0, 0, 32, 70, 42, 25},
      {"ctrl=BUTTON counts as no class", {{u"Btn", u"ABC", u"", u"ctrl=BUTTON"}}, 1, 2001, 5, 0, 0, 0, 45, 70, 42, 38},
      {"= sample is a display field", {{u"Sum", u"=x"}}, 2, 3001, 5, 0, 0, 0, 32, 70, 42, 38},
      {"lookup column not the key", {{u"Item", u"X", u"", u"lookup=Items", u"lookup_col=Name"}}, 2, 3001, 5, 0, 0, 0,
       18, 70, 42, 45},
      {"lookup key stays an entry", {{u"Item", u"X", u"", u"lookup=Items", u"lookup_key"}}, 1, 2001, 5, 0, 0, 0, 18,
       70, 42, 45},
      {"empty right-aligned sample", {{u"E", u""}, u'R'}, 1, 2001, 3, 0, 0, 0, 0, 70, 42, 11},
      {"empty left-aligned sample", {{u"E", u""}}, 1, 2001, 5, 0, 0, 0, 0, 70, 42, 11},
      {"empty name: caption -7 wide", {{u"", u"ABC"}}, 1, 2001, 5, 0, 0, 0, 45, 70, 42, -7},
      {"20 characters go below their caption", {{u"Name", u"ABCDEFGHIJKLMNOPQRST"}}, 1, 2001, 5, 0, 0, 0, 210, 26,
       64, 45},
      {"caption past the field column", {{u"LongCaption1", u"AB"}}, 1, 2001, 5, 0, 0, 0, 32, 127, 42, 122},
      {"wide field beside its caption", {{u"A", u"ABCDEFGHIJKLMNOPQ"}}, 1, 2001, 5, 0, 0, 0, 178, 16, 42, 11},
      {"narrow field below a long caption", {{u"LongCaption1", u"ABCDEFGHIJKL"}}, 1, 2001, 5, 0, 0, 0, 129, 70, 64,
       122},
      {"label_hide cuts the width", {{u"Note", u"ABCDEFGHIJKLMNOPQRSTUVW", u"", u"label_hide"}}, 1, 2001, 5, 0, 0, 0,
       233, 5, 42, 0},
      {"page on the first field changes nothing", {{u"Qty", u"123", u"", u"page"}, u'R'}, 1, 2001, 3, 3, 0, 0, 45, 70,
       42, 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKivGeneMan manager;
    auto sheet = MakeSheet(u"Orders", {c.column});
    ASSERT_EQ(manager.Create(*sheet), kOk);
    ASSERT_EQ(manager.controls.size(), 2u);
    const CKivGene& caption = *manager.controls[0];
    const CKivGene& field = *manager.controls[1];
    EXPECT_EQ(field.controlKind, c.kind);
    EXPECT_EQ(field.controlId, c.id);
    EXPECT_EQ(field.dataType, c.type);
    EXPECT_EQ(field.integerDigits, c.integerDigits);
    EXPECT_EQ(field.decimalDigits, c.decimalDigits);
    EXPECT_EQ(field.minusAllowed, c.minus);
    EXPECT_EQ(field.width, c.width);
    EXPECT_EQ(field.x, c.x);
    EXPECT_EQ(field.y, c.y);
    EXPECT_EQ(field.height, 26);
    EXPECT_EQ(field.pageNumber, 1);
    EXPECT_EQ(field.fieldNumber, 1);
    EXPECT_EQ(caption.controlKind, kCaption);
    EXPECT_EQ(caption.controlId, 1101);
    EXPECT_EQ(caption.width, c.captionWidth);
    EXPECT_EQ(caption.x, 5);
    EXPECT_EQ(caption.y, 42);
    EXPECT_EQ(caption.height, 20);
    EXPECT_EQ(caption.fieldNumber, 1);
    EXPECT_EQ(caption.fieldName, field.fieldName);
    EXPECT_EQ(caption.sample, field.labelHiddenFlag == 1 ? u"" : field.fieldName);
    ASSERT_EQ(manager.pages.size(), 1u);
    EXPECT_EQ(manager.pages[0]->controlIds, (std::vector<std::uint16_t>{1101, static_cast<std::uint16_t>(c.id)}));
  }
}

std::vector<Column> FieldsBesideCaptions(int count) {
  std::vector<Column> columns;
  for (int i = 1; i <= count; ++i) columns.push_back({{u"F" + std::u16string(1, static_cast<char16_t>(u'0' + i)), u"ABC"}});
  return columns;
}

// Eight caption-and-field rows, 32 pixels apart: the eighth caption's bottom (224 + 20)
// passes the page depth, so it and its field open page 2 at the page top, 240 to the right.
TEST_F(Layout, CaptionPassingThePageDepthOpensAPage) {
  CKivGeneMan& manager = Build(MakeSheet(u"Orders", FieldsBesideCaptions(8)));
  ASSERT_EQ(manager.controls.size(), 16u);
  ASSERT_EQ(manager.pages.size(), 2u);
  EXPECT_EQ(manager.controls[12]->y, 42 + 6 * 32);
  EXPECT_EQ(manager.controls[13]->pageNumber, 1);
  const CKivGene& caption8 = *manager.controls[14];
  const CKivGene& field8 = *manager.controls[15];
  EXPECT_EQ(caption8.pageNumber, 2);
  EXPECT_EQ(field8.pageNumber, 2);
  EXPECT_EQ(caption8.x, 245);
  EXPECT_EQ(caption8.y, 42);
  EXPECT_EQ(field8.x, 310);
  EXPECT_EQ(field8.y, 42);
  EXPECT_EQ(manager.pages[0]->controlIds.size(), 14u);
  EXPECT_EQ(manager.pages[0]->firstEntryId, 2001);
  EXPECT_EQ(manager.pages[0]->lastEntryId, 2007);
  EXPECT_EQ(manager.pages[1]->controlIds, (std::vector<std::uint16_t>{1108, 2008}));
  EXPECT_EQ(manager.pages[1]->firstEntryId, 2008);
  EXPECT_EQ(manager.pages[1]->lastEntryId, 2008);
}

// A field on the row below its caption passes the depth while the caption does not: the
// caption moves to the new page with it and the page starts at the caption.
TEST_F(Layout, FieldPassingThePageDepthTakesItsCaptionAlong) {
  std::vector<Column> columns{{{u"F1", u"ABC"}}};
  for (int i = 2; i <= 5; ++i) columns.push_back({{u"Name", u"ABCDEFGHIJKLMNOPQRST"}});
  CKivGeneMan& manager = Build(MakeSheet(u"Orders", columns));
  ASSERT_EQ(manager.controls.size(), 10u);
  const CKivGene& caption5 = *manager.controls[8];
  const CKivGene& field5 = *manager.controls[9];
  EXPECT_EQ(manager.controls[7]->y, 42 + 162);  // field 4 stays on page 1
  EXPECT_EQ(manager.controls[7]->pageNumber, 1);
  EXPECT_EQ(caption5.pageNumber, 2);
  EXPECT_EQ(caption5.y, 42);
  EXPECT_EQ(caption5.x, 245);
  EXPECT_EQ(field5.pageNumber, 2);
  EXPECT_EQ(field5.y, 64);
  EXPECT_EQ(field5.x, 266);
  EXPECT_EQ(manager.pages[1]->controlIds, (std::vector<std::uint16_t>{1105, 2005}));
}

TEST_F(Layout, PageTokenStartsAPageWithItsCaption) {
  CKivGeneMan& manager = Build(MakeSheet(u"Orders", {{{u"A", u"1"}}, {{u"B", u"2", u"", u"page"}}, {{u"C", u"3"}}}));
  ASSERT_EQ(manager.pages.size(), 2u);
  EXPECT_EQ(manager.pages[0]->controlIds, (std::vector<std::uint16_t>{1101, 2001}));
  EXPECT_EQ(manager.pages[1]->controlIds, (std::vector<std::uint16_t>{1102, 2002, 1103, 2003}));
  EXPECT_EQ(manager.controls[2]->y, 42);
  EXPECT_EQ(manager.controls[2]->x, 245);
  EXPECT_EQ(manager.controls[4]->y, 42 + 32);
}

TEST_F(Layout, PageWithoutEntryFieldsHasNoEntryIds) {
  CKivGeneMan& manager = Build(MakeSheet(u"Orders", {{{u"A", u"1"}}, {{u"B", u"=x", u"", u"page"}}}));
  ASSERT_EQ(manager.pages.size(), 2u);
  EXPECT_EQ(manager.pages[1]->firstEntryId, 0);
  EXPECT_EQ(manager.pages[1]->lastEntryId, 0);
}

TEST_F(Layout, FixedFlagsStandBeforeTheLastLoopField) {
  CKivGeneMan& manager = Build(MakeSheet(u"Orders", 
      {{{u"A", u"1", u"", u"loop"}}, {{u"B", u"1"}}, {{u"C", u"1", u"", u"loop"}}, {{u"D", u"1"}}}));
  std::vector<int> fixed;
  for (const auto& control : manager.controls) fixed.push_back(control->fixedFlag);
  // Captions are made after the fixed flags and carry none.
  EXPECT_EQ(fixed, (std::vector<int>{0, 1, 0, 1, 0, 0, 0, 0}));
}

// Ids hand out display numbers first to result fields, then to fields filled by a select, then
// in list order; classes give new ids even to a field that already had one.
TEST_F(Layout, IdsOfResultSelectAndClassFields) {
  CKivGeneMan& manager = Build(MakeSheet(u"Orders", {
      {{u"Code", u"1", u"", u"check_result=Result", u"select=Items,Name=Name,Gone=x"}},
      {{u"Name", u"1"}},
      {{u"Result", u"1"}},
      {{u"Both", u"1", u"", u"ctrl=EDIT"}},
      {{u"Clock", u"hhmm", u"", u"ctrl=clock"}},
  }));
  std::vector<int> ids;
  for (const auto& control : manager.controls) {
    if (control->controlKind != kCaption) ids.push_back(control->controlId);
  }
  EXPECT_EQ(ids, (std::vector<int>{2001, 3002, 3001, 2002, 3003}));
  const CKivGene& result = *manager.controls[5];
  EXPECT_EQ(result.sample, u"1234567890123456789012");
  EXPECT_EQ(result.emptyCheck, 0);
  EXPECT_EQ(result.width, WidthOfChars(22));
  EXPECT_EQ(manager.controls[3]->emptyCheck, 0);
  EXPECT_EQ(manager.controls[1]->resultFieldId, 3001);
}

TEST_F(Layout, NamesInTokensBecomeIds) {
  CKivGeneMan& manager = Build(MakeSheet(u"Orders", {
      {{u"Code", u"1", u"", u"check_field=Qty", u"scan_entry=Qty", u"check_result=Shown"}},
      {{u"Qty", u"1"}},
      {{u"Shown", u"=x"}},
      {{u"Other", u"1", u"", u"check_field=Gone", u"scan_entry=Shown", u"check_result=Gone"}},
  }));
  const CKivGene& code = *manager.controls[1];
  const CKivGene& other = *manager.controls[7];
  EXPECT_EQ(code.checkFieldId, u"2002");
  EXPECT_EQ(code.scanEntryId, u"2002");
  EXPECT_EQ(code.resultFieldId, 3001);
  EXPECT_EQ(other.checkFieldId, u"");
  EXPECT_EQ(other.scanEntryId, u"");  // a display field takes no scan
  EXPECT_EQ(other.resultFieldId, 0);
}

}  // namespace
}  // namespace kiv::gene
