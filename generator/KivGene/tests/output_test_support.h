// Fixture of the OUTPUT and SELECT tests: a design INI, the generator settings, an output sheet
// and a master sheet, and a screen model built field by field.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "gene_test_support.h"
#include "kivgene/control_man.h"
#include "kivgene/run_state.h"

namespace kiv::gene::testing {

// The value of a key in a section of written INI text; empty when either is missing.
inline std::u16string SectionValue(std::u16string_view text, std::u16string_view section, std::u16string_view key) {
  const std::u16string header = u"[" + std::u16string(section) + u"]\r\n";
  std::size_t at = text.find(header);
  if (at == std::u16string_view::npos) return {};
  at += header.size();
  while (at < text.size() && text[at] != u'[') {
    const std::size_t end = text.find(u"\r\n", at);
    const std::u16string_view line = text.substr(at, end - at);
    if (line.starts_with(std::u16string(key) + u"=")) return std::u16string(line.substr(key.size() + 1));
    if (end == std::u16string_view::npos) break;
    at = end + 2;
  }
  return {};
}

class OutputTest : public GeneTest {
 protected:
  void SetUp() override {
    GeneTest::SetUp();
    WriteSettings(u"[SERVER]\nIP=192.0.2.7\nPORT=5000\n");
    CurrentRun().sheets.Append(MakeSheet(u"Orders", {Column{{u"CODE", u"A1"}}, Column{{u"QTY", u"1"}}}, 1));
    auto item = MakeSheet(u"#ITEM", {Column{{u"CODE", u"A1"}}, Column{{u"NAME", u"x"}}}, 2);
    item->uploadMode = u"update";
    CurrentRun().sheets.Append(std::move(item));
    CurrentRun().masterSheets.Append(MakeSheet(u"ITEM", {Column{{u"CODE", u"A1"}}, Column{{u"NAME", u"x"}}, Column{{u"PRICE", u"1"}}}));
    StartScreen();
  }


 public:
  // A fresh screen "Orders" without fields, a realtime workbook design and no extra fields.
  void StartScreen() {
    UseDesign(u"XLS", u"REALTIME");
    CurrentRun().extraFieldSwitch = 0;
    model_ = std::make_unique<CKivGeneMan>();
    model_->applicationName = u"Orders";
  }

  void UseDesign(std::u16string_view fileType, std::u16string_view outputMode) {
    CurrentRun().designIni = WriteDesignIni(u"[FILE]\nTYPE=" + std::u16string(fileType) +
                                            u"\nDBBOOK=C:\\Kiv\\DATA\\Data.v1.xls\nMTBOOK=C:\\Kiv\\MT\\Master.xlsx\n"
                                            u"[MODE]\nOUTPUT=" + std::u16string(outputMode) + u"\nLOOKUP=REALTIME\n");
  }

  // AppSheet.ini's extra field, switched on as the application INI writer does.
  void UseExtraFields(std::u16string_view names, std::u16string_view sizes, std::u16string_view data) {
    WriteAppSheet(u"[ADD_FIELD]\nNAME=" + std::u16string(names) + u"\nSIZE=" + std::u16string(sizes) + u"\nDATA=" +
                  std::u16string(data) + u"\n");
    CurrentRun().extraFieldSwitch = 1;
  }

  CKivGene& AddField(int kind, int id, std::u16string name) {
    auto control = std::make_unique<CKivGene>();
    control->controlKind = kind;
    control->controlId = id;
    control->fieldName = std::move(name);
    model_->controls.push_back(std::move(control));
    return *model_->controls.back();
  }

  // Caption, CODE (2001, output key), QTY (2002) and NAME (3001, written as ITEMNAME).
  void AddOrderFields() {
    AddField(kCaption, kFirstCaptionId, u"CODE");
    AddField(kEntryField, 2001, u"CODE").outputKeyFlag = 1;
    AddField(kEntryField, 2002, u"QTY");
    AddField(kDisplayField, 3001, u"NAME").outputColumn = u"ITEMNAME";
  }

  CKivGeneMan& Model() { return *model_; }

 private:
  std::unique_ptr<CKivGeneMan> model_;
};

}  // namespace kiv::gene::testing
