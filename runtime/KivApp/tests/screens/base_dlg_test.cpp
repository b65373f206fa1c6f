// The INI-built dialog: what each section makes, the window's place, shape and background, and
// the keys that move along the focus order.
#include <gtest/gtest.h>

#include "kivapp/screens/kiv_list_ctrl.h"
#include "platform/clock/clock.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "screen_test_support.h"

namespace kiv::app::testing {
namespace {

constexpr char16_t kScreen[] =
    u"[FONT]\r\n01=Tahoma,90,B\r\n02=Tahoma,120,U\r\n\r\n"
    u"[COLOR]\r\n01=255,255,255\r\n02=000,000,000\r\n03=000,000,128\r\n04=255,248,211\r\n05=255,087,087\r\n\r\n"
    u"[DIALOG]\r\nBACKCOLOR=04\r\nFOCUSCOLOR=05\r\nBMP=\r\nRECT=000,000,240,300\r\nROUND=0,0\r\nCLOCK=\r\n\r\n"
    u"[IMGLABEL]\r\n01=1000,0000,0000,0240,0024,01,01,00,C,Orders\r\n\r\n"
    u"[STATIC]\r\n01=1101,0005,0042,0045,0020,02,03,00,L,Code\r\n\r\n"
    u"[LABEL]\r\n01=3001,0005,0100,0100,0020,02,00,00,R,Shown\r\n\r\n"
    u"[EDIT]\r\n"
    u"01=2001,0070,0042,0060,0026,02,03,01,300,1,L1Kk,Code\r\n"
    u"02=2002,0070,0074,0060,0026,02,00,00,05,0,LK,Qty\r\n"
    u"03=2003,0070,0140,0060,0026,02,00,00,05,0,RAa,Name\r\n\r\n"
    u"[LISTCTRL]\r\n01=1200,0000,0180,0240,0060,01,00,00,,,03\r\n\r\n"
    u"[FOCUS]\r\n01=2001\r\n02=2002\r\n03=2003\r\nSTART=2001\r\nLOOP=2001\r\nLASTENTRY=1\r\n";

class BaseDialog : public ScreenTest {};

TEST_F(BaseDialog, EverySectionMakesItsControlsWithTheirColoursAndLimits) {
  TestScreen screen(WriteIni("Orders.ini", kScreen));
  ASSERT_TRUE(screen.Create(100, nullptr));
  win::RECT r;
  win::GetWindowRect(screen.m_hWnd, &r);
  EXPECT_EQ(r.right - r.left, 240);
  EXPECT_EQ(r.bottom - r.top, 300);
  EXPECT_EQ(FocusId(), 2001);

  struct Letters {
    int id;
    std::uint8_t mask;
  };
  for (const Letters& l : {Letters{2001, 7}, Letters{2002, 1}, Letters{2003, 24}}) {
    SCOPED_TRACE(l.id);
    EXPECT_EQ(screen.Ctrls().GetAt(static_cast<win::UINT>(l.id))->inputLetters, l.mask);
  }
  const CKivCtrl* code = screen.Ctrls().GetAt(2001);
  EXPECT_EQ(code->maxLength, 300) << "a limit above 255 is kept whole";
  EXPECT_EQ(code->flags, kCtrlAutoAdvance);
  EXPECT_EQ(win::SendMessage(code->wnd->m_hWnd, win::EM_GETLIMITTEXT, 0, 0), 300);
  EXPECT_TRUE(screen.Ctrls().IsEdit(2002));
  EXPECT_FALSE(screen.Ctrls().IsEdit(1101)) << "STATIC keeps no definitions";
  EXPECT_TRUE(screen.Ctrls().IsCtrlType(1200, ctrl_kind::kList));
  EXPECT_EQ(screen.GetDlgItem(2003)->GetStyle() & 0xFF, win::ES_AUTOHSCROLL | win::ES_MULTILINE | win::ES_RIGHT);

  win::SetWindowText(screen.GetDlgItem(2002)->m_hWnd, u"7");
  const auto lines = Render();
  EXPECT_EQ(lines.front(), "fill 0,0,240,300 #FFF8D3") << "the background colour";
  // STATIC colours from the static map: text colour 3 on the dialog's background, no fill.
  EXPECT_EQ(LinesWith(lines, "\"Code\""), std::vector<std::string>{"text 5,42,37,58 \"Code\" h=16 w=400 u #000080"});
  // An edit with colour 1 as its background; an edit with colour 0: black on white.
  EXPECT_EQ(LinesWith(lines, "fill 70,42,130,68"), std::vector<std::string>{"fill 70,42,130,68 #FFFFFF"});
  EXPECT_EQ(LinesWith(lines, "\"7\""), std::vector<std::string>{"text 72,79,80,95 \"7\" h=16 w=400 u #000000"});
  screen.DestroyWindow();
}

TEST_F(BaseDialog, DialogSectionPlacesShapesAndPaintsTheWindow) {
  struct Case {
    const char* name;
    std::u16string dialog;
    win::RECT rect;
    bool shaped;
    std::string background;
  };
  WriteBitmap("back.bmp", 2, 2, [](int, int) { return win::RGB(0, 128, 0); });
  const std::u16string colours = u"[COLOR]\r\n01=010,020,030\r\n[BITMAP]\r\n01=back.bmp\r\n";
  const std::vector<Case> cases{
      {"no DIALOG: an empty window", u"", {0, 0, 0, 0}, false, ""},
      {"no RECT: 240 by 300 at the work area", u"[DIALOG]\r\nBACKCOLOR=1\r\n", {0, 0, 240, 300}, false,
       "fill 0,0,240,300 #0A141E"},
      {"ROUND 0,0: no shape", u"[DIALOG]\r\nRECT=5,10,100,50\r\nROUND=0,0\r\n", {5, 10, 105, 60}, false,
       "fill 5,10,105,60 #0A141E"},
      {"ROUND 8,0: a shape", u"[DIALOG]\r\nRECT=0,0,100,50\r\nROUND=8,0\r\n", {0, 0, 100, 50}, true,
       "fill 0,0,100,50 #0A141E"},
      {"ROUND 8,8: rounded corners", u"[DIALOG]\r\nRECT=0,0,100,50\r\nROUND=8,8\r\n", {0, 0, 100, 50}, true,
       "fill 0,1,100,50 #0A141E region"},  // the terminal's shape leaves out the first row
      {"BMP of a missing bitmap: the colour", u"[DIALOG]\r\nRECT=0,0,100,50\r\nBMP=7\r\n", {0, 0, 100, 50}, false,
       "fill 0,0,100,50 #0A141E"},
      {"BMP: the bitmap stretched", u"[DIALOG]\r\nRECT=0,0,100,50\r\nBMP=1\r\n", {0, 0, 100, 50}, false,
       "image 2x2 0,0,2,2 -> 0,0,100,50"},
      {"BACKCOLOR of no colour: white", u"[DIALOG]\r\nRECT=0,0,100,50\r\nBACKCOLOR=9\r\n", {0, 0, 100, 50}, false,
       "fill 0,0,100,50 #FFFFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestScreen screen(WriteIni("Shape.ini", colours + c.dialog));
    ASSERT_TRUE(screen.Create(100, nullptr));
    win::RECT r;
    win::GetWindowRect(screen.m_hWnd, &r);
    EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
              std::vector<int>({c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}));
    kiv::canvas::Region shape;
    EXPECT_EQ(win::GetWindowRgn(screen.m_hWnd, &shape) != win::ERROR_REGION, c.shaped);
    const auto lines = Render();
    EXPECT_EQ(lines.empty() ? std::string() : lines.front(), c.background);
    screen.DestroyWindow();
  }
}

TEST_F(BaseDialog, ClockListRunsTheQuarterSecondTimer) {
  kiv::clock::UseVirtual(true);
  TestScreen screen(WriteIni("Clock.ini", u"[DIALOG]\r\nCLOCK=2001,2005\r\n"));
  ASSERT_TRUE(screen.Create(100, nullptr));
  EXPECT_EQ(screen.Clocks(), (std::vector<std::uint16_t>{2001, 2005}));
  const std::uint64_t end = kiv::clock::NowMs() + 1000;
  kiv::messages::SetIdleHook([&] {
    if (kiv::clock::NowMs() >= end) win::PostQuitMessage(0);
    return false;
  });
  win::MSG msg;
  while (win::GetMessage(&msg, 0, 0, 0) > 0) win::DispatchMessage(&msg);
  kiv::messages::SetIdleHook({});
  kiv::clock::UseReal();
  EXPECT_EQ(screen.ticks, (std::vector<win::UINT>{kClockTimer, kClockTimer, kClockTimer, kClockTimer}));
  screen.DestroyWindow();
}

TEST_F(BaseDialog, UpAndDownFollowTheFocusOrderWithoutWrapping) {
  // Focus order 2002, 2001, 2003; 2003 starts disabled, so the tab order is 2002, 2001.
  TestScreen screen(WriteIni(
      "Keys.ini", u"[EDIT]\r\n01=2001,70,42,60,26,0,0,0,5,0,1,\r\n02=2002,70,74,60,26,0,0,0,5,0,1,\r\n"
                  u"03=2003,70,106,60,26,0,0,0,5,0,1D,\r\n"
                  u"[FOCUS]\r\n01=2002\r\n02=2001\r\n03=2003\r\nSTART=2002\r\n"));
  ASSERT_TRUE(screen.Create(100, nullptr));
  struct Step {
    win::UINT key;
    int focus;
  };
  const std::vector<Step> steps{
      {win::VK_UP, 2002},    // the first of the order: stays
      {win::VK_DOWN, 2001},
      {win::VK_DOWN, 2001},  // the next tab item would be the first again: stays
      {win::VK_UP, 2002},    {win::VK_DOWN, 2001},   {win::VK_RETURN, 2001}, {win::VK_ESCAPE, 2001},
  };
  for (const Step& s : steps) {
    Press(screen, s.key);
    EXPECT_EQ(FocusId(), s.focus) << "after key " << s.key;
  }
  EXPECT_EQ(screen.GetNextCtrlID(2001), 2002u) << "the tab order itself goes round";
  EXPECT_EQ(screen.GetNextCtrlID(4711), 0u);
  screen.SetCtrlFocus(0);
  screen.SetCtrlFocus(4711);
  EXPECT_EQ(FocusId(), 2001);
  screen.GetDlgItem(2003)->EnableWindow(win::TRUE);
  Press(screen, win::VK_DOWN);
  EXPECT_EQ(FocusId(), 2003);
  Press(screen, win::VK_DOWN);
  EXPECT_EQ(FocusId(), 2003) << "the last of the order: stays";
  screen.DestroyWindow();
}

TEST_F(BaseDialog, ImageLabelOfTheTemplateKeepsItsWindowAndTakesTheText) {
  kiv::dialogs::DialogTemplate t;
  t.rect = {0, 0, 240, 320};
  t.controls.push_back({u"STATIC", u"old", 1000, win::WS_CHILD | win::WS_VISIBLE, 0, {0, 0, 240, 24}});
  kiv::dialogs::RegisterTemplate(4242, t);
  TestScreen screen(WriteIni("Title.ini", u"[IMGLABEL]\r\n01=1000,0,0,240,24,0,0,0,C,Orders\r\n"), 4242);
  ASSERT_TRUE(screen.Create(4242, nullptr));
  EXPECT_EQ(screen.GetDlgItem(1000)->GetWindowText(), u"Orders");
  EXPECT_EQ(screen.Ctrls().GetAt(1000)->wnd, nullptr);
  EXPECT_EQ(screen.Ctrls().GetAt(1000)->kind, ctrl_kind::kImageLabel);
  screen.DestroyWindow();
}

TEST_F(BaseDialog, MissingFontsColoursAndBitmapsFallBackWithoutFailing) {
  TestScreen screen(WriteIni(
      "Broken.ini", u"[FONT]\r\n01=,\r\n[DIALOG]\r\nRECT=0,0,240,300\r\n[COLOR]\r\n01=999,-5\r\n[BITMAP]\r\n01=gone.bmp\r\n02=\r\n03=gone2.bmp\r\n"
                    u"[IMGBTN]\r\n01=1011,0,0,60,24,9,9,9,C,X\r\n[EDIT]\r\n01=2001,0,30,60,26,7,8,9,5,0,1,\r\n"));
  ASSERT_TRUE(screen.Create(100, nullptr));
  EXPECT_EQ(screen.Bitmaps().GetCount(), 2) << "the empty entry adds nothing; missing files stay null";
  EXPECT_EQ(screen.Bitmaps().GetHBITMAP(1), 0u);
  EXPECT_NE(BoxLog().find("gone2.bmp"), std::string::npos) << "each missing file shows its box";
  EXPECT_FALSE(Render().empty());
  screen.DestroyWindow();
}

// A font whose size no one could read is refused with a log line; its controls keep the
// dialog's font.
TEST_F(BaseDialog, FontsOfAbsurdSizesAreRefused) {
  std::u16string ini = kScreen;
  ini.replace(0, ini.find(u"[COLOR]"), u"[FONT]\r\n01=Tahoma,0,B\r\n02=Tahoma,120,U\r\n03=Tahoma,99999,\r\n"
                                       u"04=Tahoma,-90,\r\n05=Tahoma,45,\r\n06=Tahoma,2400,\r\n\r\n");
  TestScreen screen(WriteIni("Orders.ini", ini));
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(screen.Create(100, nullptr));
  const std::string log = ::testing::internal::GetCapturedStderr();
  const struct {
    int index;
    bool kept;
  } fonts[] = {{0, false}, {1, true}, {2, false}, {3, false}, {4, true}, {5, true}};
  for (const auto& f : fonts) EXPECT_EQ(screen.Fonts().GetFont(f.index) != nullptr, f.kept) << f.index;
  EXPECT_NE(log.find("Tahoma,99999"), std::string::npos) << log;
  screen.DestroyWindow();
}

}  // namespace
}  // namespace kiv::app::testing
