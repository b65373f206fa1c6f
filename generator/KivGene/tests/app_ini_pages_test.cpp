#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gene_test_support.h"
#include "kivgene/app_ini_pages.h"
#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"

namespace kiv::gene {
namespace {

using testing::U8;

using PageSections = testing::GeneTest;

void AddControl(CKivGeneMan& model, int kind, int id, std::u16string name, int loop = 0) {
  auto control = std::make_unique<CKivGene>();
  control->controlKind = kind;
  control->controlId = id;
  control->fieldName = std::move(name);
  control->loopFlag = loop;
  model.controls.push_back(std::move(control));
}

void AddPage(CKivGeneMan& model, std::vector<std::uint16_t> ids, std::uint16_t first, std::uint16_t last) {
  CKivGenePage& page = *model.GetPage(model.pages.size());
  page.controlIds = std::move(ids);
  page.firstEntryId = first;
  page.lastEntryId = last;
}

TEST_F(PageSections, ThreePagesWithFocusAndFieldList) {
  CKivGeneMan model;
  AddControl(model, kCaption, 1101, u"CODE");
  AddControl(model, kEntryField, 2001, u"CODE");
  AddControl(model, kCaption, 1102, u"QTY");
  AddControl(model, kEntryField, 2002, u"QTY", 1);
  AddControl(model, kDisplayField, 3001, u"NAME");
  AddPage(model, {1101, 2001}, 2001, 2001);
  AddPage(model, {1102, 2002}, 2002, 2002);
  AddPage(model, {3001}, 0, 0);
  AppIniText out;
  KivGene_PrintFOCUS(out, model);
  KivGene_PrintPAGE(out, model);
  KivGene_PrintFIELD(out, model);
  EXPECT_EQ(U8(out.Text()),
            "\r\n[FOCUS]\r\n01=2001\r\n02=2002\r\nSTART=2001\r\nLOOP=2002\r\nLASTENTRY=1\r\n"
            "EXIT=1011\r\nPREV=1012\r\nNEXT=1013\r\nENTRY=1014\r\n\r\n"
            "[PAGE]\r\n01=PAGE_01\r\n02=PAGE_02\r\n03=PAGE_03\r\n\r\n"
            "[PAGE_01]\r\nMOVE=1101,2001\r\nENABLE=1013\r\nDISABLE=1012\r\nSTART=2001\r\nLAST=2001\r\n\r\n"
            "[PAGE_02]\r\nMOVE=1102,2002\r\nENABLE=1012,1013\r\nDISABLE=\r\nSTART=2002\r\nLAST=2002\r\n\r\n"
            "[PAGE_03]\r\nMOVE=3001\r\nENABLE=1012\r\nDISABLE=1013\r\nSTART=0\r\nLAST=0\r\n\r\n"
            "\r\n[FIELD]\r\n01=CODE,2001,\r\n02=QTY,2002,\r\n03=NAME,3001,\r\n");
}

TEST_F(PageSections, OnePageWithoutEntryFields) {
  CKivGeneMan model;
  model.lastEntryFlag = 0;
  AddControl(model, kDisplayField, 3001, u"NAME");
  AddPage(model, {3001}, 0, 0);
  AppIniText out;
  KivGene_PrintFOCUS(out, model);
  KivGene_PrintPAGE(out, model);
  EXPECT_EQ(U8(out.Text()),
            "\r\n[FOCUS]\r\nSTART=2001\r\nLOOP=2001\r\nLASTENTRY=0\r\n"
            "EXIT=1011\r\nPREV=1012\r\nNEXT=1013\r\nENTRY=1014\r\n\r\n[PAGE]\r\n");
}

}  // namespace
}  // namespace kiv::gene
