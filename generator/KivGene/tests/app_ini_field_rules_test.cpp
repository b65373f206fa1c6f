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

class FieldRuleSections : public testing::GeneTest {
 protected:
  CKivGene& Add(int kind, int id, int type, std::u16string sample) {
    auto control = std::make_unique<CKivGene>();
    control->controlKind = kind;
    control->controlId = id;
    control->dataType = type;
    control->sample = std::move(sample);
    model_.controls.push_back(std::move(control));
    return *model_.controls.back();
  }

  // One field of every type, entry and display, with and without the flags that leave them out.
  void SetUp() override {
    GeneTest::SetUp();
    Add(kCaption, 1101, 0, u"");
    Add(kEntryField, 2001, kTypeDate, u"20260101");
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

TEST_F(FieldRuleSections, FormatsOfEntryAndDisplayFields) {
  AppIniText out;
  KivGene_PrintFORMAT(out, model_);
  EXPECT_EQ(U8(out.Text()),
            "[FORMAT]\r\nWEEK=Su,Mo,Tu,We,Th,Fr,Sa\r\n;No=CtrlID,FormatType,Format\r\n"
            "01=2001,DATE,%Y/%M/%D(%w)\r\n02=2002,TIME,%HH:%MM:%SS\r\n03=2003,TIME,%HH:%MM\r\n"
            "04=2004,COMMA,0\r\n05=2005,COMMA,2\r\n06=3001,CLOCK,%Y/%M/%D(%w) %HH:%MM\r\n"
            "07=3002,COMMA,0\r\n08=3003,CLOCK,\r\n\r\n");

  WriteAppSheet(u"[FORMAT]\nWEEK=S,M,T,W,T,F,S\n");
  AppIniText week;
  KivGene_PrintFORMAT(week, model_);
  EXPECT_EQ(U8(week.Text()).substr(0, 30), "[FORMAT]\r\nWEEK=S,M,T,W,T,F,S\r\n");
}

TEST_F(FieldRuleSections, AssistsOfEntryFieldsOnly) {
  AppIniText out;
  KivGene_PrintASSIST(out, model_);
  EXPECT_EQ(U8(out.Text()),
            "[ASSIST]\r\n;No=CtrlID,AssistType,Len,DecimalLen\r\n"
            "01=2001,DATEPAD,8,0\r\n02=2002,TIMEPAD,6,0\r\n03=2003,TIMEPAD,4,0\r\n"
            "04=2004,ZEROCUT,5,0\r\n05=2005,ZEROCUT,3,2\r\n06=2006,ZEROPAD,4,0\r\n\r\n");
}

}  // namespace
}  // namespace kiv::gene
