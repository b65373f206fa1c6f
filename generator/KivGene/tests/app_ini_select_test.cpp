#include <gtest/gtest.h>

#include <string>

#include "kivgene/app_ini_outputs.h"
#include "kivgene/app_ini_writer.h"
#include "output_test_support.h"

namespace kiv::gene {
namespace {

using testing::OutputTest;
using testing::U8;

using SelectSections = OutputTest;

TEST_F(SelectSections, FieldsFilledFromOneMasterRow) {
  CurrentRun().masterSheets.Append(testing::MakeSheet(u"STOCK", {testing::Column{{u"CODE", u"A1"}}}, 2));
  CKivGene& code = AddField(kEntryField, 2001, u"CODE");
  code.selectName = u"ITEM";
  // PRICE is no column of this screen, COLOUR none of the master.
  code.selectItems = {u"NAME=NAME", u"LABEL=PRICE", u"QTY=COLOUR", u"PRICE=PRICE", u"NAME"};
  code.errorMode = u"w";
  code.fixedFlag = 1;
  AddField(kDisplayField, 3001, u"NAME");
  AddField(kDisplayField, 3002, u"LABEL");
  AddField(kEntryField, 2002, u"QTY");
  CKivGene& again = AddField(kEntryField, 2003, u"CODE2");
  again.selectName = u"ITEM";
  again.selectItems = {u"QTY=PRICE"};
  UseDesign(u"XLS", u"REALTIME");

  AppIniText out;
  KivGene_PrintSELECT(out, Model());
  const std::string select =
      "IP=192.0.2.7\r\nPORT=5000\r\nCMD=ODBC_SELECT_W\r\n"
      "ARG1=Driver={Microsoft Excel Driver (*.xls)};dbq=C:\\Kiv\\MT\\Master.xlsx;READONLY=FALSE;EXCLUSIVE=Yes;\r\n"
      "ARG2=SELECT * FROM [ITEM$] WHERE [CODE]='%s';\r\n";
  EXPECT_EQ(U8(out.Text()), "[SELECT]\r\n01=2001,SELECT_2001\r\n02=2003,SELECT_2003\r\n\r\n"
                            "[SELECT_2001]\r\nREALTIME=1\r\nFILENAME=ITEM.txt\r\n" +
                                select + "SET=3001=1,3002=2,0=2\r\nERR=w\r\nLOOP_STATUS=1\r\n\r\n"
                                "[SELECT_2003]\r\nREALTIME=1\r\nFILENAME=ITEM.txt\r\n" +
                                select + "SET=2002=2\r\nERR=\r\nLOOP_STATUS=0\r\n\r\n");
  // The master goes to the terminals; the one nobody selects does not.
  EXPECT_EQ(CurrentRun().masterSheets[0].used, 1);
  EXPECT_EQ(CurrentRun().masterSheets[1].used, 0);
}

TEST_F(SelectSections, NoSelectAndBatchLookups) {
  AppIniText none;
  KivGene_PrintSELECT(none, Model());
  EXPECT_EQ(U8(none.Text()), "[SELECT]\r\n\r\n");

  CurrentRun().designIni = WriteDesignIni(u"[FILE]\nMTBOOK=M.xls\n[MODE]\nLOOKUP=realtime\n");
  CKivGene& code = AddField(kEntryField, 2001, u"CODE");
  code.selectName = u"ITEM";
  AppIniText out;
  KivGene_PrintSELECT(out, Model());
  EXPECT_NE(U8(out.Text()).find("[SELECT_2001]\r\nREALTIME=0\r\nFILENAME=ITEM.txt\r\n"), std::string::npos) << U8(out.Text());
  EXPECT_NE(U8(out.Text()).find("\r\nSET=\r\nERR=\r\nLOOP_STATUS=0\r\n\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kiv::gene
