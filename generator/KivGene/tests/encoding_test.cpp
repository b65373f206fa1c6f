#include <gtest/gtest.h>

#include "gene_test_support.h"
#include "kivgene/sheet_man.h"

namespace kiv::gene {
namespace {

using testing::GeneTest;

// The add-in writes UTF-16LE; an ANSI design INI (code page 932) must read the same. Both files
// come from Python's own codecs, not from ours.
TEST_F(GeneTest, Utf16AndAnsiDesignIniGiveTheSameSheets) {
  const std::filesystem::path folder = MakeDir("C/design");
  ASSERT_EQ(testing::RunHostProgram({"python3",
                                     testing::SourceFile("generator/KivGene/tests/tools/write_design_ini.py").string(),
                                     folder.string()}),
            0);

  CKivSheetMan wide;
  CKivSheetMan wideMasters;
  wide.GetMakeAppIni(u"C:\\design\\utf16.ini", u"SHEET");
  wideMasters.GetMakeAppIni(u"C:\\design\\utf16.ini", u"MT_SHEET");
  CKivSheetMan ansi;
  CKivSheetMan ansiMasters;
  ansi.GetMakeAppIni(u"C:\\design\\ansi.ini", u"SHEET");
  ansiMasters.GetMakeAppIni(u"C:\\design\\ansi.ini", u"MT_SHEET");

  ASSERT_EQ(wide.size(), 2u);
  ASSERT_EQ(ansi.size(), 2u);
  ASSERT_EQ(wideMasters.size(), 1u);
  ASSERT_EQ(ansiMasters.size(), 1u);
  for (std::size_t i = 0; i < wide.size(); ++i) EXPECT_TRUE(wide[i] == ansi[i]) << "sheet " << i + 1;
  EXPECT_TRUE(wideMasters[0] == ansiMasters[0]);

  // And what they read is the design, not two equal misreadings.
  const CKivSheet& orders = wide[0];
  EXPECT_EQ(orders.name, u"受注_1");
  EXPECT_EQ(orders.GetCellText(1, 4), u"lookup=品目");
  EXPECT_EQ(orders.GetCellText(2, 4), u"check_left=1,2");
  EXPECT_EQ(orders.uploadMode, u"更新");
  EXPECT_EQ(orders.alignments, (std::vector<std::uint16_t>{0, u'L', u'R', u'R'}));
  EXPECT_EQ(orders.backColors, (std::vector<std::int32_t>{0, -1, 16777215, -1}));
  EXPECT_EQ(orders.fontColor, u"000,000,000");
  EXPECT_EQ(wide[1].UnmarkedName(), u"売上");
  EXPECT_EQ(KivGene_GetSheetMark(wide[1].name), 2);
  EXPECT_EQ(wideMasters[0].GetCellText(2, 2), u"ボールペン（黒）");
}

}  // namespace
}  // namespace kiv::gene
