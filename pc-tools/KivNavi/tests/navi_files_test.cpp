// The navigator's settings and the data server's message files as the navigator reads them, the
// slide of a message window, and which files it may delete afterwards.
#include <gtest/gtest.h>

#include <string>

#include "../../../platform/tests/temp_machine.h"
#include "kivnavi/navi_message.h"
#include "kivnavi/navi_settings.h"
#include "platform/text/text.h"

namespace kiv::navi {
namespace {

std::string U8(const std::u16string& s) { return kiv::text::Utf16ToUtf8(s); }

TEST(NaviMenuRow, FieldsSplitAsCommaSeparatedWithQuotes) {
  struct Case {
    std::u16string value;
    const char* name;
    const char* type;
    const char* param;
    const char* file;
    const char* args;
    bool separator;
  };
  // The rows cover a quoted comma, doubled quotes inside and outside a quoted field, an empty name
  // and missing trailing fields, which come out empty. A separator needs the type to be exactly
  // "-": "--x" is an ordinary item.
  const Case cases[] = {
      {u"Notes,shell,open,notes.txt,-x", "Notes", "shell", "open", "notes.txt", "-x", false},
      {u"Quit,end,\"Really, quit?\"", "Quit", "end", "Really, quit?", "", "", false},
      {u"line,-", "line", "-", "", "", "", true},
      {u"line,--x", "line", "--x", "", "", "", true},
      {u",end,gone", "", "end", "gone", "", "", false},
      {u"Say \"\"hi\"\",ver", "Say \"hi\"", "ver", "", "", "", false},
      {u"\"Say \"\"hi\"\"\",ver", "Say \"hi\"", "ver", "", "", "", false},
  };
  for (const Case& c : cases) {
    const KivNaviMenuItem item = ParseMenuRow(c.value, 5);
    EXPECT_EQ(U8(item.name), c.name) << U8(c.value);
    EXPECT_EQ(U8(item.type), c.type) << U8(c.value);
    EXPECT_EQ(U8(item.param), c.param) << U8(c.value);
    EXPECT_EQ(U8(item.file), c.file) << U8(c.value);
    EXPECT_EQ(U8(item.args), c.args) << U8(c.value);
    EXPECT_EQ(item.IsSeparator(), c.separator) << U8(c.value);
    // Slot 5 is added to the first command number, 3000, whatever the row contains.
    EXPECT_EQ(item.command, 3005u);
  }
  // Only the first 1023 characters of a value count.
  const KivNaviMenuItem longRow = ParseMenuRow(u"Name,ver," + std::u16string(2000, u'p'), 0);
  // "Name,ver," takes 9 of the 1023 characters kept, which leaves 1014 of the 2000 for the
  // parameter.
  EXPECT_EQ(longRow.param.size(), 1023u - 9u);
}

class NaviSettingsFile : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
  }
};

TEST_F(NaviSettingsFile, ListsEndAtTheirFirstEmptyKeyButCloseReadsAllEight) {
  // EXEC has 02 but no 01, so its list must come out empty. MENU gets one row more than the
  // navigator reads.
  std::string ini = "[APP]\r\nTOOLTIP=" + std::string(70, 't') + "\r\n[EXEC]\r\n02=later.exe\r\n[MENU]\r\n";
  for (int n = 1; n <= 17; ++n) ini += (n < 10 ? "0" : "") + std::to_string(n) + "=Row " + std::to_string(n) + ",x\r\n";
  // CLOSE has gaps before 02 and before 05. Both rows must still be found, each in the slot of its
  // own number.
  ini += "[CLOSE]\r\n02=Cls,Title Two\r\n05=,OnlyTitle\r\n";
  MakeFile("C/Kiv/KivNavi.ini", ini);
  const NaviSettings s = ReadNaviSettings(u"C:\\Kiv\\KivNavi.ini");
  EXPECT_TRUE(s.start.empty()) << "EXEC 01 is empty";
  ASSERT_EQ(s.menu.size(), 16u) << "a 17th entry is never read";
  EXPECT_EQ(U8(s.menu.back().name), "Row 16");
  // The sixteenth row has slot 15, hence 3000 + 15.
  EXPECT_EQ(s.menu.back().command, 3015u);
  EXPECT_EQ(s.tooltip.size(), 70u);  // the tray cuts it to 63
  EXPECT_EQ(U8(s.aboutTitle), "Datrove Version Information");
  EXPECT_FALSE(s.closeSet[0]);
  // A fatal check, because the lines after it are meaningful only if the slot was filled.
  ASSERT_TRUE(s.closeSet[1]);
  EXPECT_EQ(U8(s.close[1].className), "Cls");
  EXPECT_EQ(U8(s.close[1].title), "Title Two");
  ASSERT_TRUE(s.closeSet[4]);
  EXPECT_EQ(U8(s.close[4].className), "");
  EXPECT_EQ(U8(s.close[4].title), "OnlyTitle");
}

TEST_F(NaviSettingsFile, MessageFilesGiveColourTitleAndUpToSevenLines) {
  struct Case {
    const char* body;
    std::uint32_t colour;
    const char* title;
    const char* text;
  };
  const Case cases[] = {
      {"[DIALOG]\r\nTEXTCOLOR=0,0,255\r\n[MESSAGE]\r\n01=one\r\n", 0xFF0000, "Vorda", "one"},
      {"[DIALOG]\r\nTEXTCOLOR=1,2\r\nTITLE=T\r\n[MESSAGE]\r\n01=a\r\n02=b\r\n04=d\r\n", 0x000201, "T", "a\r\nb"},
      {"[DIALOG]\r\nTEXTCOLOR=256,511,-1\r\n[MESSAGE]\r\n02=not shown\r\n", 0xFFFF00, "Vorda", ""},
      {"[MESSAGE]\r\n01=1\r\n02=2\r\n03=3\r\n04=4\r\n05=5\r\n06=6\r\n07=7\r\n08=8\r\n", 0xFFFFFF, "Vorda",
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7"},
  };
  for (const Case& c : cases) {
    // Each case writes the same file anew, so no value of the case before can remain in it.
    MakeFile("C/Kiv/KivNavi_00000001.txt", c.body);
    const NaviMessage m = ReadNaviMessage(u"C:\\Kiv\\KivNavi_00000001.txt");
    EXPECT_EQ(m.textColour, c.colour) << c.body;
    EXPECT_EQ(U8(m.title), c.title) << c.body;
    EXPECT_EQ(U8(m.text), c.text) << c.body;
  }
}

TEST(NaviSlide, UpInFourteenTicksStillTillFortyThenDownOrWaitingForTheButton) {
  for (const bool button : {false, true}) {
    // The limit of 100 ticks ends the loop even if no step ever stops the timer; stoppedAt then
    // stays -1 and the check below fails.
    int offset = 0, ticks = 0;
    int stoppedAt = -1;
    for (; ticks < 100; ++ticks) {
      const SlideStep step = SlideStepAt(ticks, button);
      offset += step.dy;
      // Tick 13 is the last one moving up, 14 x 16 = 224, and tick 39 the last one at rest. The
      // same offset at both proves that nothing moved in between.
      if (ticks == 13 || ticks == 39) {
        EXPECT_EQ(offset, -224) << ticks;
      }
      if (step.stopTimer) {
        stoppedAt = ticks;
        // With a button the timer stops but the window stays open; without one the same step also
        // ends the window.
        EXPECT_EQ(step.end, !button);
        break;
      }
    }
    EXPECT_EQ(stoppedAt, button ? 40 : 60) << button;
    // Without a button, ticks 40 to 59 add 320 to -224, which gives 96. The stopping step itself
    // moves nothing.
    EXPECT_EQ(offset, button ? -224 : 96) << button;  // 20 ticks of 16 down
  }
}

TEST(NaviMessageFiles, OnlyTheNavigatorsOwnFilesOfItsFolderAreDeleted) {
  struct Case {
    std::u16string file;
    bool own;
  };
  // Letter case does not matter, and "sub\.." resolves back into the folder, so these count as
  // own. A wrong name or extension, another folder, the parent, a subfolder or a bare name without
  // a folder does not.
  const Case cases[] = {
      {u"C:\\Kiv\\VUVUDUZ\\KivNavi_00000001.txt", true},
      {u"c:\\kiv\\vuvuduz\\KIVNAVI_7.TXT", true},
      {u"C:\\Kiv\\VUVUDUZ\\sub\\..\\KivNavi_00000001.txt", true},
      {u"C:\\Kiv\\VUVUDUZ\\other.txt", false},
      {u"C:\\Kiv\\VUVUDUZ\\KivNavi_1.ini", false},
      {u"C:\\Temp\\KivNavi_00000002.txt", false},
      {u"C:\\Kiv\\VUVUDUZ\\..\\KivNavi_00000001.txt", false},
      {u"C:\\Kiv\\VUVUDUZ\\sub\\KivNavi_00000001.txt", false},
      {u"KivNavi_00000001.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOwnMessageFile(c.file, u"C:\\Kiv\\VUVUDUZ"), c.own) << U8(c.file);
}

}  // namespace
}  // namespace kiv::navi
