#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gene_test_support.h"
#include "kivgene/app_ini_controls.h"
#include "kivgene/app_ini_writer.h"
#include "kivgene/control_man.h"
#include "kivgene/run_state.h"

namespace kiv::gene {
namespace {

using testing::MakeSheet;
using testing::U8;

using ControlSections = testing::GeneTest;

std::unique_ptr<CKivGene> Caption(int id, std::u16string name, std::uint32_t colour, std::u16string alignment) {
  auto control = std::make_unique<CKivGene>();
  control->controlKind = kCaption;
  control->controlId = id;
  control->x = 240 + 5;
  control->y = 30;
  control->width = 64;
  control->height = 14;
  control->fieldName = std::move(name);
  control->textColor1 = colour;
  control->alignment = std::move(alignment);
  return control;
}

TEST_F(ControlSections, TitleBarAndOnePageButtonRow) {
  auto sheet = MakeSheet(u"STOCK", {});
  CKivGeneMan model;
  model.GetPage(0);
  AppIniText out;
  KivGene_PrintIMGLABEL(out, *sheet);
  KivGene_PrintIMGBTN(out, model);
  KivGene_PrintLISTCTRL(out);
  EXPECT_EQ(U8(out.Text()),
            "\r\n[IMGLABEL]\r\n;No=CtrlID,x,y,w,h,Font,TextColor,Bmp,style,Text\r\n"
            "01=1000,0000,0000,0240,0024,03,01,01,C,STOCK\r\n"
            "\r\n[IMGBTN]\r\n;No=CtrlID,x,y,w,h,Font,TextColor,Bmp,style,Text\r\n"
            "01=1011,0000,0276,0060,0024,00,00,02,C,\r\n"
            "02=1012,0060,0276,0060,0024,00,00,03,CD,\r\n"
            "03=1013,0120,0276,0060,0024,00,00,04,CD,\r\n"
            "04=1014,0180,0276,0060,0024,00,00,05,C,\r\n"
            "\r\n[LISTCTRL]\r\n");
}

TEST_F(ControlSections, ButtonsFollowPagesAndEntries) {
  struct Case {
    int pages;
    int recordsEntries;
    const char* nextStyle;
    const char* entryStyle;
  };
  for (const Case& c : {Case{1, 0, "CD", "CD"}, Case{2, 1, "C", "C"}, Case{3, 0, "C", "CD"}}) {
    CKivGeneMan model;
    while (model.pages.size() < static_cast<std::size_t>(c.pages)) model.GetPage(model.pages.size());
    model.recordsEntriesFlag = c.recordsEntries;
    AppIniText out;
    KivGene_PrintIMGBTN(out, model);
    const std::string text = U8(out.Text());
    EXPECT_NE(text.find(std::string("03=1013,0120,0276,0060,0024,00,00,04,") + c.nextStyle + ",\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string("04=1014,0180,0276,0060,0024,00,00,05,") + c.entryStyle + ",\r\n"), std::string::npos)
        << text;
  }
}

TEST_F(ControlSections, CaptionsTakeTheirColourNumberAndTheCountText) {
  WriteAppSheet(u"[CAPTION]\n1056=Count\n");
  CKivGeneMan model;
  model.colourTable = {{u"255,255,255", 2}, {u"255,000,000", 6}};
  model.controls.push_back(Caption(1101, u"Code", 0x0000FF, u"L"));
  auto field = Caption(2001, u"Code", 0x0000FF, u"L");
  field->controlKind = kEntryField;
  model.controls.push_back(std::move(field));
  model.controls.push_back(Caption(1102, u"Qty", 0x123456, u"R"));
  AppIniText out;
  KivGene_PrintSTATIC(out, model);
  EXPECT_EQ(U8(out.Text()),
            "\r\n[STATIC]\r\n;No=CtrlID,x,y,w,h,Font,TextColor,BackColor,style,Text\r\n"
            "01=1101,0245,0030,0064,0014,02,06,00,L,Code\r\n"
            "02=1102,0245,0030,0064,0014,02,02,00,R,Qty\r\n"
            "03=1056,0120,0262,0118,0014,05,02,00,R,Count\r\n");

  model.outputLibrary = u"Print.dll";
  AppIniText library;
  KivGene_PrintSTATIC(library, model);
  EXPECT_EQ(U8(library.Text()).find("1056"), std::string::npos);

  CKivGeneMan empty;
  empty.recordsEntriesFlag = 0;
  AppIniText bare;
  KivGene_PrintSTATIC(bare, empty);
  EXPECT_EQ(U8(bare.Text()), "\r\n[STATIC]\r\n");  // no heading without a line behind it
}

std::unique_ptr<CKivGene> Field(int kind, int id, std::u16string name, int type, std::u16string sample,
                                std::u16string alignment, std::uint32_t textColour, std::uint32_t backColour) {
  auto control = Caption(id, std::move(name), 0, std::move(alignment));
  control->controlKind = kind;
  control->x = 80;
  control->width = 150;
  control->height = 16;
  control->dataType = type;
  control->sample = std::move(sample);
  control->textColor2 = textColour;
  control->backColor = backColour;
  return control;
}

TEST_F(ControlSections, EntryFieldsGetInputClassesFontAndColours) {
  CKivGeneMan model;
  model.colourTable = {{u"255,255,255", 2}, {u"255,000,000", 6}};
  model.controls.push_back(Field(kEntryField, 2001, u"CODE", kTypeCode, u"AB-12", u"L", 0x0000FF, 0xFFFFFFFF));
  model.controls.back()->maxReturnFlag = 1;
  model.controls.push_back(Field(kEntryField, 2002, u"QTY", kTypeCode, u"123", u"R", 0x123456, 0xFFFFFF));
  model.controls.push_back(Field(kDisplayField, 3001, u"NAME", kTypeText, u"x", u"L", 0, 0xFFFFFFFF));
  model.controls.push_back(Field(kEntryField, 2003, u"NOTE", kTypeText, u"abc", u"L", 0, 0x0000FF));
  model.controls.push_back(Field(kEntryField, 2004, u"NUM", kTypeInteger, u"12", u"R", 0, 0xFFFFFFFF));
  model.controls.push_back(Field(kEntryField, 2005, u"MEMO", kTypeCode, u"AB-12", u"L", 0, 0xFFFFFFFF));
  model.controls.back()->characterSet = u"abc";
  AppIniText out;
  KivGene_PrintEDIT(out, model);
  EXPECT_EQ(U8(out.Text()),
            "\r\n[EDIT]\r\n;No=CtrlID,x,y,w,h,Font,TextColor,BackColor,Max,MaxReturn,style,Comment\r\n"
            "01=2001,0080,0030,0150,0016,02,06,01,05,1,L1AA,CODE\r\n"
            "02=2002,0080,0030,0150,0016,01,02,02,03,0,R1,QTY\r\n"
            "03=2003,0080,0030,0150,0016,02,02,06,03,0,L1AaKk,NOTE\r\n"
            "04=2004,0080,0030,0150,0016,01,02,01,02,0,R,NUM\r\n"
            "05=2005,0080,0030,0150,0016,02,02,01,05,0,La,MEMO\r\n");
  EXPECT_EQ(model.controls[0]->alignment, u"L1AA");  // later sections see the classes
  EXPECT_EQ(model.controls[2]->alignment, u"L");
}

TEST_F(ControlSections, DisplayFieldsAndCountTexts) {
  WriteAppSheet(u"[CAPTION]\n1053=0/0\n1054=Count\n1055=Status\n");
  CKivGeneMan model;
  model.colourTable = {{u"255,000,000", 6}, {u"000,255,000", 7}};
  model.controls.push_back(Field(kDisplayField, 3001, u"NAME", kTypeText, u"x", u"L", 0x0000FF, 0xFFFFFFFF));
  model.controls.push_back(Field(kDisplayField, 3002, u"SUM", kTypeInteger, u"1", u"R", 0x123456, 0x00FF00));
  model.controls.push_back(Field(kEntryField, 2001, u"CODE", kTypeCode, u"1", u"L", 0, 0xFFFFFFFF));
  AppIniText out;
  KivGene_PrintLABEL(out, model);
  EXPECT_EQ(U8(out.Text()),
            "\r\n[LABEL]\r\n;No=CtrlID,x,y,w,h,Font,TextColor,BackColor,style,Comment\r\n"
            "01=3001,0080,0030,0150,0016,02,06,00,L,NAME\r\n"
            "02=3002,0080,0030,0150,0016,02,02,07,R,SUM\r\n"
            "03=1053,0046,0262,0040,0014,06,02,00,L,0/0\r\n"
            "04=1054,0005,0262,0040,0014,06,02,00,L,Count\r\n"
            "05=1055,0005,0026,0235,0014,05,02,00,L,Status\r\n");

  model.outputLibrary = u"Print.dll";
  model.controls.clear();
  AppIniText library;
  KivGene_PrintLABEL(library, model);
  EXPECT_EQ(U8(library.Text()),
            "\r\n[LABEL]\r\n;No=CtrlID,x,y,w,h,Font,TextColor,BackColor,style,Comment\r\n"
            "01=1055,0005,0026,0235,0014,05,02,00,L,Status\r\n");
}

}  // namespace
}  // namespace kiv::gene
