#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gene_test_support.h"
#include "kivgene/app_ini_scan.h"
#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"

namespace kiv::gene {
namespace {

using testing::U8;

using ScanSection = testing::GeneTest;

using testing::AddControl;

std::string Scan(const CKivGeneMan& model) {
  AppIniText out;
  KivGene_PrintSCAN(out, model);
  return U8(out.Text());
}

TEST_F(ScanSection, DesignWithoutTokensReadsEverythingIntoCodeFields) {
  CKivGeneMan model;
  AddControl(model, kCaption, 1101, 0);
  AddControl(model, kEntryField, 2001, kTypeCode);
  AddControl(model, kEntryField, 2002, kTypeInteger);
  AddControl(model, kEntryField, 2003, kTypeCode);
  AddControl(model, kDisplayField, 3001, kTypeCode);
  const std::string definition =
      "MODE=ALL\r\nRETURN=1\r\nENTRYSCAN=0\r\nENTRYSCANID=0\r\nSPLIT=\r\n2D=ALL\r\nMIFARE=\r\nFELICA=\r\n";
  EXPECT_EQ(Scan(model), "[SCAN]\r\n01=2001,SCAN_2001\r\n02=2003,SCAN_2003\r\n\r\n"
                         "\r\n[SCAN_2001]\r\n" + definition + "\r\n[SCAN_2003]\r\n" + definition + "\r\n");

  CKivGeneMan none;
  EXPECT_EQ(Scan(none), "[SCAN]\r\n\r\n\r\n");
}

TEST_F(ScanSection, TokenDefinitions) {
  struct Case {
    const char* name;
    std::u16string codes;
    std::u16string codes2D;
    std::u16string entryId;
    int noReturn;
    std::u16string split;
    std::u16string tag;
    const char* expected;  // the keys behind the header; empty: no section
  };
  const Case cases[] = {
      {"two codes", u"CODE39,ITF", u"", u"", 0, u"", u"",
       "MODE=CODE39,ITF\r\nRETURN=1\r\nENTRYSCAN=0\r\nENTRYSCANID=0\r\nSPLIT=\r\n2D=\r\nMIFARE=\r\nFELICA=\r\nTAG=\r\n"},
      {"bare scan, no return", u"0", u"QR", u"", 1, u"", u"",
       "MODE=0\r\nRETURN=0\r\nENTRYSCAN=0\r\nENTRYSCANID=0\r\nSPLIT=\r\n2D=QR\r\nMIFARE=\r\nFELICA=\r\nTAG=\r\n"},
      {"scan entry wins over scan_return", u"ALL", u"", u"2002", 0, u"", u"",
       "MODE=ALL\r\nRETURN=0\r\nENTRYSCAN=1\r\nENTRYSCANID=2002\r\nSPLIT=\r\n2D=\r\nMIFARE=\r\nFELICA=\r\nTAG=\r\n"},
      {"scan entry without return", u"ALL", u"", u"2002", 1, u"", u"",
       "MODE=ALL\r\nRETURN=0\r\nENTRYSCAN=1\r\nENTRYSCANID=2002\r\nSPLIT=\r\n2D=\r\nMIFARE=\r\nFELICA=\r\nTAG=\r\n"},
      {"split by field names", u"", u"", u"", 0, u"Qty=0-3-long-%d,=1-2,Lot=4-9,Nobody=1-1,Qty", u"1-4",
       "MODE=\r\nRETURN=1\r\nENTRYSCAN=0\r\nENTRYSCANID=0\r\nSPLIT=2002=0-3-long-%d,3001=4-9,0=1-1,2002=\r\n2D=\r\n"
       "MIFARE=\r\nFELICA=\r\nTAG=1-4\r\n"},
      {"split alone", u"", u"", u"", 0, u"Qty=0-3", u"", ""},
  };
  for (const Case& c : cases) {
    CKivGeneMan model;
    model.tokenCount = 1;
    CKivGene& field = AddControl(model, kEntryField, 2001, kTypeText, u"Code");
    field.scanCodes = c.codes;
    field.scanCodes2D = c.codes2D;
    field.scanEntryId = c.entryId;
    field.noScanReturnFlag = c.noReturn;
    field.split = c.split;
    field.tagSetting = c.tag;
    AddControl(model, kEntryField, 2002, kTypeCode, u"Qty");  // a code field, but without a scan token
    AddControl(model, kDisplayField, 3001, kTypeCode, u"Lot");
    const std::string expected = *c.expected == '\0' ? "[SCAN]\r\n\r\n\r\n"
                                                     : std::string("[SCAN]\r\n01=2001,SCAN_2001\r\n\r\n\r\n[SCAN_2001]\r\n") +
                                                           c.expected + "\r\n";
    EXPECT_EQ(Scan(model), expected) << c.name;
  }
}

TEST_F(ScanSection, CardSettingsAloneMakeADefinitionInListOrder) {
  CKivGeneMan model;
  model.tokenCount = 3;
  AddControl(model, kEntryField, 2001, kTypeCode).felicaSetting = u"F";
  AddControl(model, kEntryField, 2002, kTypeCode);
  AddControl(model, kDisplayField, 3001, kTypeCode).scanCodes = u"ALL";  // display fields take no reads
  AddControl(model, kEntryField, 2003, kTypeCode).mifareSetting = u"M";
  const std::string text = Scan(model);
  EXPECT_EQ(text.substr(0, text.find("\r\n\r\n")), "[SCAN]\r\n01=2001,SCAN_2001\r\n02=2003,SCAN_2003");
  EXPECT_NE(text.find("[SCAN_2001]\r\nMODE=\r\nRETURN=1\r\nENTRYSCAN=0\r\nENTRYSCANID=0\r\nSPLIT=\r\n2D=\r\n"
                      "MIFARE=\r\nFELICA=F\r\nTAG=\r\n\r\n[SCAN_2003]"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace kiv::gene
