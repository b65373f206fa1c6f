/*
 * Checks the [INIT], [FORMAT] and [ASSIST] sections, whose lines are derived from a field's kind,
 * type, sample value and flags. The format and assist tests print the model the fixture fills
 * before each test, while the initial-value test builds its own. Line numbers count only the
 * fields that get a line, so a field that is left out moves the later ones up.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gene_test_support.h"
#include "kivgene/app_ini_field_rules.h"
#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"

namespace kiv::gene {
namespace {

using testing::U8;

// The model holds its controls through owning pointers, so the returned reference stays valid
// while more fields are added, and the tests set flags through it afterwards.
CKivGene& AddTo(CKivGeneMan& model, int kind, int id, int type, std::u16string sample) {
  CKivGene& control = testing::AddControl(model, kind, id, type);
  control.sample = std::move(sample);
  return control;
}

class FieldRuleSections : public testing::GeneTest {
 protected:
  CKivGene& Add(int kind, int id, int type, std::u16string sample) { return AddTo(model_, kind, id, type, std::move(sample)); }

  // One field of every type, entry and display, with and without the flags that leave them out.
  void SetUp() override {
    GeneTest::SetUp();
    Add(kCaption, 1101, 0, u"");
    Add(kEntryField, 2001, kTypeDate, u"20260101");
    // The sample's length decides between the time forms: six digits give seconds, as in $HHMMSS
    // and length 6, and four digits give $HHMM and length 4.
    Add(kEntryField, 2002, kTypeTime, u"235959");
    Add(kEntryField, 2003, kTypeTime, u"1230");
    Add(kEntryField, 2004, kTypeInteger, u"12345").integerDigits = 5;
    CKivGene& decimal = Add(kEntryField, 2005, kTypeDecimal, u"123.45");
    decimal.integerDigits = 3;
    decimal.decimalDigits = 2;
    Add(kEntryField, 2006, kTypeCode, u"0012");
    Add(kEntryField, 2007, kTypeCode, u"A12");
    CKivGene& bare = Add(kEntryField, 2008, kTypeDate, u"20260101");
    bare.noFormatFlag = 1;
    bare.noAssistFlag = 1;
    Add(kDisplayField, 3001, kTypeClock, u"202612311230");
    Add(kDisplayField, 3002, kTypeInteger, u"0001");
    Add(kDisplayField, 3003, kTypeClock, u"12:30");
  }

  CKivGeneMan model_;
};

TEST_F(FieldRuleSections, InitialAndRepeatValues) {
  CKivGeneMan model;
  auto add = [&](int kind, int id, int type, std::u16string sample) -> CKivGene& {
    return AddTo(model, kind, id, type, std::move(sample));
  };
  add(kCaption, 1101, 0, u"");
  add(kEntryField, 2001, kTypeDate, u"20260101");
  CKivGene& tomorrow = add(kEntryField, 2002, kTypeDate, u"20260101");
  tomorrow.initialValueFlag = 1;
  // On a date field an initial value of +1 is an offset, which is appended to the variable and
  // gives $DATE+1.
  tomorrow.initialValue = u"+1";
  tomorrow.loopFlag = 1;
  add(kEntryField, 2003, kTypeTime, u"235959");
  add(kEntryField, 2004, kTypeTime, u"1230");
  add(kEntryField, 2005, kTypeInteger, u"12");
  add(kEntryField, 2006, kTypeDecimal, u"1.25").decimalDigits = 2;
  CKivGene& variable = add(kEntryField, 2007, kTypeCode, u"A1");
  variable.initialValueFlag = 1;
  variable.initialValue = u"$date";
  variable.loopValueFlag = 1;
  variable.loopValue = u"$same++";
  add(kEntryField, 2008, kTypeText, u"abc").fixedFlag = 1;
  CKivGene& literal = add(kEntryField, 2009, kTypeCode, u"A1");
  literal.initialValueFlag = 1;
  literal.initialValue = u"abc";
  add(kDisplayField, 3001, kTypeText, u"20261231").controlClass = u"Clock";
  add(kDisplayField, 3002, kTypeInteger, u"1");
  AppIniText out;
  KivGene_PrintINIT(out, model);
  EXPECT_EQ(U8(out.Text()),
            "[INIT]\r\n;No=CtrlID,Start,Loop\r\n01=1053,$ENTRYCOUNT,$ENTRYCOUNT\r\n02=1055,,$2002\r\n"
            "03=2001,$DATE,$SAME\r\n04=2002,$DATE+1,$SAME\r\n05=2003,$HHMMSS,$SAME\r\n06=2004,$HHMM,$SAME\r\n"
            "07=2005,1,$SAME\r\n08=2006,1.00,$SAME\r\n09=2007,$DATE,$SAME++\r\n10=2008,,$SAME\r\n"
            "11=2009,abc,\r\n12=3001,$YYYYMMDD,$YYYYMMDD\r\n13=3002,,\r\n\r\n");
  // Printing writes the upper-case variable name back into the model, so the second print below
  // starts from $DATE and not from $date.
  EXPECT_EQ(variable.initialValue, u"$DATE");

  // Without recorded entries the lines for 1053 and 1055 both go, so 2001 moves from 03 to 01 and
  // 3002 from 13 to 11; 3002 now repeats its value as well.
  model.recordsEntriesFlag = 0;
  AppIniText lookup;
  KivGene_PrintINIT(lookup, model);
  const std::string text = U8(lookup.Text());
  EXPECT_EQ(text.find("1053"), std::string::npos);
  EXPECT_NE(text.find("\r\n01=2001,$DATE,$SAME\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n11=3002,,$SAME\r\n"), std::string::npos) << text;
}

TEST_F(FieldRuleSections, FormatsOfEntryAndDisplayFields) {
  AppIniText out;
  // The code fields 2006 and 2007 and the flagged 2008 get no line, which is why 3001 follows 2005
  // as number 06.
  KivGene_PrintFORMAT(out, model_);
  EXPECT_EQ(U8(out.Text()),
            "[FORMAT]\r\nWEEK=Su,Mo,Tu,We,Th,Fr,Sa\r\n;No=CtrlID,FormatType,Format\r\n"
            "01=2001,DATE,%Y/%M/%D(%w)\r\n02=2002,TIME,%HH:%MM:%SS\r\n03=2003,TIME,%HH:%MM\r\n"
            "04=2004,COMMA,0\r\n05=2005,COMMA,2\r\n06=3001,CLOCK,%Y/%M/%D(%w) %HH:%MM\r\n"
            "07=3002,COMMA,0\r\n08=3003,CLOCK,\r\n\r\n");

  WriteAppSheet(u"[FORMAT]\nWEEK=S,M,T,W,T,F,S\n");
  AppIniText week;
  KivGene_PrintFORMAT(week, model_);
  // The first 30 characters are the 10 of the header line and the 20 of the WEEK line, line ends
  // included.
  EXPECT_EQ(U8(week.Text()).substr(0, 30), "[FORMAT]\r\nWEEK=S,M,T,W,T,F,S\r\n");
}

TEST_F(FieldRuleSections, AssistsOfEntryFieldsOnly) {
  AppIniText out;
  // The lengths of ZEROCUT come from the digit counts and not from the sample: 123.45 gives 3,2. A
  // code field is padded when its sample is all digits, so 0012 gives ZEROPAD,4 and A12 gets no
  // line.
  KivGene_PrintASSIST(out, model_);
  EXPECT_EQ(U8(out.Text()),
            "[ASSIST]\r\n;No=CtrlID,AssistType,Len,DecimalLen\r\n"
            "01=2001,DATEPAD,8,0\r\n02=2002,TIMEPAD,6,0\r\n03=2003,TIMEPAD,4,0\r\n"
            "04=2004,ZEROCUT,5,0\r\n05=2005,ZEROCUT,3,2\r\n06=2006,ZEROPAD,4,0\r\n\r\n");
}

}  // namespace
}  // namespace kiv::gene
