// The menu dialog run modally on the recording canvas and the virtual clock: pages and their
// row layouts, back and focus memory, keys, menu-sheet codes, program items, and the items'
// boxes.
#include <gtest/gtest.h>

#include "menu_fixture.h"

namespace kiv::menu::testing {
namespace {

using Menu = MenuTest;

TEST_F(Menu, RowsAreLaidOutByTheirCount) {
  // Client 240 × 300, title 24 high, key buttons 24 high.
  struct Case {
    const char* name;
    std::vector<Act> acts;
    int firstTop, step, height;
  };
  const std::vector<Case> cases{
      {"five rows: top gap 8, gap 5", {}, 24 + 8, 39 + 5, 39},
      {"seven rows: top gap 5, no gap", {K('2')}, 24 + 5, 35, 35},
      {"a ROW of 0 lays out one row (at most 40 high)", {K('2'), K('1')}, 24 + 8, 216 + 9, 40},
  };
  for (const Case& c : cases) {
    std::vector<Act> acts = c.acts;
    win::RECT first{}, second{};
    acts.push_back(C([&](CKivMenuDlg& menu) {
      first = RectOf(menu, 2001);
      second = RectOf(menu, 2002);
    }));
    Run(acts);
    EXPECT_EQ(first.top, c.firstTop) << c.name;
    EXPECT_EQ(second.top - first.top, c.step) << c.name;
    EXPECT_EQ(first.bottom - first.top, c.height) << c.name;
    EXPECT_EQ(first.left, 8) << c.name;
    EXPECT_EQ(first.right - first.left, 240 - 16) << c.name;
  }
}

TEST_F(Menu, PagesBackAndFocusMemory) {
  struct Case {
    const char* name;
    std::vector<Act> acts;
    std::u16string title;
    int focus;
    std::vector<std::u16string> history;
  };
  const std::vector<Case> cases{
      {"the main page at start, the start focus", {}, u"Main", 2001, {}},
      {"a menu item opens its page with the focus on the first item", {K('2')}, u"Sub", 2001, {u"SUB"}},
      {"F1 (back) returns and focuses the item that opened the level", {K('2'), K(win::VK_F1)}, u"Main", 2002, {}},
      {"a numbered back item that is hidden on the page shown leaves the remembered focus",
       {K('2'), K('3')}, u"Main", 2002, {}},
      {"back on the main page does nothing", {K(win::VK_F1)}, u"Main", 2001, {}},
      {"main clears the history", {K('2'), K('1'), K('1'), K(win::VK_F4), K('2'), K('2')}, u"Main", 2002, {}},
      {"a hidden key button that is enabled still runs its item", {K('2'), K(win::VK_F2)}, u"Main", 2002, {}},
      {"a disabled key button runs nothing", {K('2'), K(win::VK_F3)}, u"Sub", 2001, {u"SUB"}},
      {"a blank item does nothing", {K('3')}, u"Main", 2001, {}},
      {"Enter on an item button runs it", {K(win::VK_DOWN), K(win::VK_RETURN)}, u"Sub", 2001, {u"SUB"}},
      {"the numeric pad selects items too", {K(0x62)}, u"Sub", 2001, {u"SUB"}},
  };
  for (const Case& c : cases) {
    const Outcome out = Run(c.acts);
    EXPECT_EQ(out.title, c.title) << c.name;
    EXPECT_EQ(out.focus, c.focus) << c.name;
    EXPECT_EQ(out.history, c.history) << c.name;
  }
}

TEST_F(Menu, DeepLevelsShareTheLastFocusSlotAndTheHistoryIsCapped) {
  std::vector<Act> acts{K('2'), K('1')};
  for (int i = 0; i < 200; ++i) acts.push_back(K('1'));  // DEEP opens DEEP again and again
  std::uint8_t depth = 0;
  acts.push_back(C([&](CKivMenuDlg& menu) { depth = menu.Depth(); }));
  acts.push_back(K('2'));  // back: one level up, still DEEP
  const Outcome out = Run(acts);
  EXPECT_EQ(depth, 5);
  EXPECT_EQ(out.title, u"Deep");
  EXPECT_LT(out.history.size(), 202u) << "the history does not grow without end";
  EXPECT_FALSE(out.history.empty());
}

TEST_F(Menu, MenuSheetCodes) {
  WriteForm(u"MENUSHEET=1\r\n", u"EXE=send\r\n");
  struct Case {
    std::u16string code;
    std::u16string title;
  };
  const std::vector<Case> cases{
      {u"0002", u"Sub"},   // [MAIN] key 2
      {u"0012", u"Sub"},   // [MAIN] key 12
      {u"9005", u"Sub"},   // [ENVSET] key 5
      {u"1205", u"Main"},  // no page for 12
      {u"5", u"Main"},     // too short to name a page and a key
      {u"0003", u"Main"},  // a blank item
  };
  for (const Case& c : cases) {
    const Outcome out = Run({S(c.code), W(10)});
    EXPECT_EQ(out.title, c.title) << kiv::text::Utf16ToUtf8(c.code);
  }
}

TEST_F(Menu, ProgramItems) {
  WriteProgram("tool", "echo \"$KIV_COMMAND_LINE\" >> \"$(dirname \"$0\")/../WORK/ran\"\nexit \"${TOOL_EXIT:-0}\"\n");
  struct Case {
    const char* name;
    std::vector<Act> acts;
    std::vector<win::UINT> answers;
    const char* exitCode;
    std::vector<std::u16string> boxes;
    std::string ran;
  };
  const std::vector<Case> cases{
      {"exec runs the program with its argument and waits", {K('4')}, {}, "0", {}, "first second\n"},
      {"msgexec asks, runs and reports message 0", {K('5')}, {win::VK_F4}, "0", {u"Run Ask?", u"Done"}, "\n"},
      {"msgexec answered no runs nothing", {K('5')}, {win::VK_F1}, "0", {u"Run Ask?"}, ""},
      {"a msgexec program ending with 3 shows 10001, not message 3", {K('5')}, {win::VK_F4}, "3",
       {u"Run Ask?", u"Cannot start"}, "\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(HostPath("WORK/ran"));
    ::setenv("TOOL_EXIT", c.exitCode, 1);
    const Outcome out = Run(c.acts, c.answers);
    EXPECT_EQ(out.boxes, c.boxes) << c.name;
    std::string ran;
    if (std::filesystem::exists(HostPath("WORK/ran"))) ran = Content("device/KIV/WORK/ran");
    EXPECT_EQ(ran, c.ran) << c.name;
  }
  ::unsetenv("TOOL_EXIT");
}

TEST_F(Menu, AMissingProgramNamesItself) {
  const Outcome out = Run({K('4')});
  EXPECT_EQ(out.boxes, std::vector<std::u16string>{u"Cannot start\r\ntool"});
}

TEST_F(Menu, EndAsksAndClosesTheMenu) {
  EXPECT_FALSE(Run({H([](CKivMenuDlg& menu) { menu.RunItem(MenuItem{u"End", u"end", u"", u"", 0, 0, 0}, 0); })},
                   {win::VK_F1})
                   .ended);
  EXPECT_TRUE(Run({H([](CKivMenuDlg& menu) { menu.RunItem(MenuItem{u"End", u"end", u"", u"", 0, 0, 0}, 0); }),
                   K('2')},
                  {win::VK_F4})
                  .ended);
}

TEST_F(Menu, LoginBeforeTheMainPage) {
  WriteIni("_Login.ini", u"[DIALOG]\r\nRECT=0,0,240,300\r\n[IMGBTN]\r\n01=1,20,100,80,24,0,0,0,C,OK\r\n"
                         u"02=1024,120,100,80,24,0,0,0,C,Go\r\n[EDIT]\r\n01=2001,10,10,100,24,0,0,0,10,0,1,Name\r\n"
                         u"[FOCUS]\r\n01=2001\r\n02=1\r\nSTART=2001\r\n");
  WriteForm(u"LOGIN=1\r\n", u"EXE=send\r\n");
  struct Case {
    const char* name;
    std::vector<win::UINT> keys;
    bool ended;
  };
  // Keys go to the login dialog through the box answers (it is the active window).
  const std::vector<Case> cases{
      {"F4 confirms", {win::VK_F4}, false},
      {"F1 cancels: the menu ends", {win::VK_F1}, true},
      {"Enter on the edit moves on, Enter on button 1 confirms", {win::VK_RETURN, win::VK_RETURN}, false},
  };
  for (const Case& c : cases) {
    const Outcome out = Run({W(10)}, c.keys);
    EXPECT_EQ(out.ended, c.ended) << c.name;
    if (!c.ended) {
      EXPECT_EQ(out.title, u"Main") << c.name;
    }
  }
}

TEST_F(Menu, WithoutALoginLayoutABoxShowsThenTheMainPage) {
  WriteForm(u"LOGIN=1\r\n", u"EXE=send\r\n");
  const Outcome out = Run({W(10)}, {win::VK_RETURN});
  EXPECT_FALSE(out.ended);
  EXPECT_EQ(out.title, u"Main");
  EXPECT_EQ(Content("boxes.log").find("IniFile Open Error") != std::string::npos, true);
}

TEST_F(Menu, InitDeleteStaysInsideTheTerminal) {
  MakeFile("device/KIV/WORK/old.txt", "x");
  const std::filesystem::path outside = root_ / "outside.txt";
  MakeFile("outside.txt", "keep");
  struct Case {
    std::u16string setting;
    std::filesystem::path file;
    bool deleted;
  };
  const std::vector<Case> cases{
      {u"\\KIV\\WORK\\old.txt", HostPath("WORK/old.txt"), true},
      {kiv::text::Utf8ToUtf16(outside.string()), outside, false},
      {u"\\..\\outside.txt", outside, false},
  };
  for (const Case& c : cases) {
    WriteForm(u"INITDEL=" + c.setting + u"\r\n", u"EXE=send\r\n");
    Run({});
    EXPECT_EQ(!std::filesystem::exists(c.file), c.deleted) << kiv::text::Utf16ToUtf8(c.setting);
  }
}

}  // namespace
}  // namespace kiv::menu::testing
