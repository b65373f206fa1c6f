#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kivapp/kiv_ini.h"
#include "kivapp/numbered_list.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

// The screen-wide sections of an application INI as the generator writes them (its golden
// file), read the way the screen's start-up reads them.
class FrameSections : public testing::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    WriteGeneratorGolden("app_ini_frame.ini", "INI/Stock.ini");
    ASSERT_EQ(ini_.Open(u"\\KIV\\INI\\Stock.ini"), 1);
  }

  std::vector<std::u16string> List(const char16_t* section) {
    std::vector<std::u16string> values;
    EXPECT_TRUE(ReadNumberedSection(ini_, section, [&](const std::u16string& value) { values.push_back(value); }));
    return values;
  }

  CKivIni ini_;
};

TEST_F(FrameSections, TablesReadAsNumberedLists) {
  EXPECT_EQ(List(u"FONT"), (std::vector<std::u16string>{u"Tahoma,90,B", u"Courier,120,AU"}));
  const std::vector<std::u16string> colours = List(u"COLOR");
  ASSERT_EQ(colours.size(), 6u);
  EXPECT_EQ(colours[3], u"239,239,210");
  EXPECT_EQ(colours[5], u"255,000,000");
  const std::vector<std::u16string> bitmaps = List(u"BITMAP");
  ASSERT_EQ(bitmaps.size(), 5u);
  EXPECT_EQ(bitmaps[4], u"btn_prt.bmp");
}

TEST_F(FrameSections, DialogAndEntryKeys) {
  ASSERT_GE(ini_.MoveSection(u"DIALOG"), 0);
  std::uint32_t back = 0;
  std::uint32_t focus = 0;
  std::uint32_t bitmap = 9;
  EXPECT_GT(ini_.GetValue(u"BACKCOLOR", 1u, back), 0);
  EXPECT_GT(ini_.GetValue(u"FOCUSCOLOR", 0u, focus), 0);
  EXPECT_GT(ini_.GetValue(u"BMP", 0u, bitmap), 0);
  EXPECT_EQ(back, 4u);
  EXPECT_EQ(focus, 5u);
  EXPECT_EQ(bitmap, 0u);
  std::vector<std::uint16_t> rect;
  std::vector<std::uint16_t> clocks;
  EXPECT_GT(ini_.GetValue(u"RECT", u"0,0,240,300", rect), 0);
  EXPECT_GT(ini_.GetValue(u"CLOCK", u"", clocks), 0);
  EXPECT_EQ(rect, (std::vector<std::uint16_t>{0, 0, 240, 300}));
  EXPECT_EQ(clocks, (std::vector<std::uint16_t>{2003}));

  ASSERT_GE(ini_.MoveSection(u"ENTRY"), 0);
  std::u16string sound;
  std::uint32_t hertz = 0;
  std::uint32_t time = 0;
  EXPECT_GT(ini_.GetValue(u"SOUND", u"", sound), 0);
  EXPECT_GT(ini_.GetValue(u"HELZ", 0u, hertz), 0);
  EXPECT_GT(ini_.GetValue(u"TIME", 0u, time), 0);
  EXPECT_EQ(sound, u"Kiv.wav");
  EXPECT_EQ(hertz, 3800u);
  EXPECT_EQ(time, 75u);
}

}  // namespace
}  // namespace kiv::app
