#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gene_test_support.h"
#include "kivgene/app_ini_checks.h"
#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"

namespace kiv::gene {
namespace {

using testing::U8;

using CheckSections = testing::GeneTest;

CKivGene& Add(CKivGeneMan& model, int kind, int id, int type) { return testing::AddControl(model, kind, id, type); }

TEST_F(CheckSections, EntryDisplayAndClockFields) {
  CKivGeneMan model;
  Add(model, kCaption, 1101, 0);
  // sample 0012.50 with len_to=6 and check_empty=no
  CKivGene& decimal = Add(model, kEntryField, 2002, kTypeDecimal);
  decimal.integerDigits = 4;
  decimal.decimalDigits = 2;
  decimal.lengthTo = u"6";
  decimal.emptyCheck = 0;
  CKivGene& code = Add(model, kEntryField, 2003, kTypeCode);
  code.fixedFlag = 1;
  code.minusAllowed = 1;
  code.lengthTo = u"x8";
  code.extraAttributes[u"check_err_mode"] = u"1";
  Add(model, kEntryField, 2004, kTypeInteger).lengthTo = u"x8";
  Add(model, kDisplayField, 3001, kTypeClock);
  CKivGene& shown = Add(model, kDisplayField, 3002, kTypeInteger);
  shown.resultFieldId = 2002;
  shown.rangeFrom = u"1";
  AppIniText out;
  KivGene_PrintCHECK(out, model);
  EXPECT_EQ(U8(out.Text()),
            "[CHECK]\r\n01=2002,CHECK_2002\r\n02=2003,CHECK_2003\r\n03=2004,CHECK_2004\r\n04=3002,CHECK_3002\r\n\r\n"
            "[CHECK_2002]\r\nTYPE=DECIMAL\r\nMINUS=\r\nEMPTY=0\r\nZOROME=0\r\nFIELD=\r\nCHAR=\r\nLEN=\r\nLEN_FROM=\r\n"
            "LEN_TO=6\r\nDLEN=\r\nDLEN_FROM=0\r\nDLEN_TO=2\r\nDATA=\r\nLEFT=\r\nFROM=\r\nTO=\r\nEXPDATE=\r\nRESULT=0\r\n"
            "NOTYPE=\r\nERRMODE=\r\nLOOP_STATUS=0\r\n\r\n"
            "[CHECK_2003]\r\nTYPE=CODE\r\nMINUS=1\r\nEMPTY=1\r\nZOROME=0\r\nFIELD=\r\nCHAR=\r\nLEN=\r\nLEN_FROM=\r\n"
            "LEN_TO=x8\r\nDLEN=\r\nDLEN_FROM=\r\nDLEN_TO=\r\nDATA=\r\nLEFT=\r\nFROM=\r\nTO=\r\nEXPDATE=\r\nRESULT=0\r\n"
            "NOTYPE=\r\nERRMODE=1\r\nLOOP_STATUS=1\r\n\r\n"
            "[CHECK_2004]\r\nTYPE=INT\r\nMINUS=\r\nEMPTY=1\r\nZOROME=0\r\nFIELD=\r\nCHAR=\r\nLEN=\r\nLEN_FROM=\r\n"
            "LEN_TO=0\r\nDLEN=\r\nDLEN_FROM=\r\nDLEN_TO=\r\nDATA=\r\nLEFT=\r\nFROM=\r\nTO=\r\nEXPDATE=\r\nRESULT=0\r\n"
            "NOTYPE=\r\nERRMODE=\r\nLOOP_STATUS=0\r\n\r\n"
            "[CHECK_3002]\r\nTYPE=INT\r\nMINUS=\r\nEMPTY=0\r\nZOROME=0\r\nFIELD=\r\nCHAR=\r\nLEN=\r\nLEN_FROM=\r\n"
            "LEN_TO=\r\nDLEN=\r\nDLEN_FROM=\r\nDLEN_TO=\r\nDATA=\r\nLEFT=\r\nFROM=1\r\nTO=\r\nEXPDATE=\r\nRESULT=2002\r\n"
            "NOTYPE=1\r\nERRMODE=\r\nLOOP_STATUS=0\r\n\r\n");
}

}  // namespace
}  // namespace kiv::gene
