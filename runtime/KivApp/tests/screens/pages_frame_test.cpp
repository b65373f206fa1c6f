// Pages that slide 240 pixels a step with their button states, and the focus frame's lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "platform/windows/windows.h"
#include "screen_test_support.h"

namespace kiv::app::testing {
namespace {

// Three pages; every field belongs to a page, the buttons to none.
constexpr char16_t kPages[] =
    u"[DIALOG]\r\nRECT=0,0,240,300\r\n"
    u"[IMGBTN]\r\n01=1012,60,276,60,24,0,0,0,CD,\r\n02=1013,120,276,60,24,0,0,0,C,\r\n"
    u"[EDIT]\r\n01=2001,70,42,60,26,0,0,0,5,0,1,\r\n02=2002,70,74,60,26,0,0,0,5,0,1,\r\n"
    u"03=2003,310,42,60,26,0,0,0,5,0,1,\r\n04=2004,550,42,60,26,0,0,0,5,0,1,\r\n"
    u"[FOCUS]\r\n01=2001\r\n02=2002\r\n03=2003\r\n04=2004\r\nSTART=2001\r\nPREV=1012\r\nNEXT=1013\r\n"
    u"[PAGE]\r\n01=PAGE_01\r\n02=PAGE_02\r\n03=PAGE_03\r\n"
    u"[PAGE_01]\r\nMOVE=2001,2002\r\nENABLE=1013\r\nDISABLE=1012\r\nSTART=2001\r\nLAST=2002\r\n"
    u"[PAGE_02]\r\nMOVE=2003\r\nENABLE=1012,1013\r\nDISABLE=\r\nSTART=2003\r\nLAST=2003\r\n"
    u"[PAGE_03]\r\nMOVE=2004\r\nENABLE=1012\r\nDISABLE=1013\r\nSTART=2004\r\nLAST=2004\r\n";

// Uses kPages throughout: page 1 keeps its fields at x 70, page 2 at 310 (70 + 240) and page 3 at
// 550 (70 + 480), so showing a page means bringing its first field to x 70.
class Pages : public ScreenTest {};

TEST_F(Pages, NextAndPreviousSlideEveryMovingControlAndSetTheButtons) {
  TestScreen screen(WriteIni("Pages.ini", kPages));
  ASSERT_TRUE(screen.Create(100, nullptr));
  // Client coordinates, so the numbers compare directly with the x values in the INI and do not
  // depend on where the dialog stands.
  auto left = [&](int id) { return ClientRectOf(screen, id).left; };
  auto enabled = [&](int id) { return screen.GetDlgItem(id)->IsWindowEnabled() != 0; };
  EXPECT_EQ(screen.Pages().GetPageCount(), 3);

  // A refused move must also leave the positions alone: the -170 expected after the next step
  // holds only if this call shifted nothing.
  EXPECT_EQ(screen.Pages().MovePagePrev(screen), 0u) << "no page before the first";
  // The result is the ID of the control that takes the focus, here page 2's START; 0 means that no
  // page was turned.
  EXPECT_EQ(screen.Pages().MovePageNext(screen), 2003u);
  EXPECT_EQ(FocusId(), 2003);
  // One step takes 240 from every field named in a MOVE list: 70 becomes -170, 310 becomes 70 and
  // 550 becomes 310. Button 1013 is in no MOVE list and keeps its 120.
  EXPECT_EQ(std::vector<int>({left(2001), left(2003), left(2004), left(1013)}), std::vector<int>({-170, 70, 310, 120}));
  EXPECT_TRUE(enabled(1012));
  EXPECT_TRUE(enabled(1013));

  EXPECT_EQ(screen.Pages().MovePageNext(screen), 2004u);
  EXPECT_FALSE(enabled(1013));
  // Were this call to slide once more, 2004 would stand at -170 instead of the 70 checked next.
  EXPECT_EQ(screen.Pages().MovePageNext(screen), 0u) << "no page after the last";
  EXPECT_EQ(left(2004), 70);

  // Page 2 has 2003 as both START and LAST, so this step cannot show which of the two is used. The
  // next one can, because page 1 starts at 2001 and ends at 2002.
  EXPECT_EQ(screen.Pages().MovePagePrev(screen), 2003u);
  EXPECT_EQ(screen.Pages().MovePagePrev(screen), 2002u) << "going back: the page's LAST";
  EXPECT_EQ(FocusId(), 2002);
  // Two steps forward and two back add up to zero, so the fields are at their INI positions again
  // without any rounding or drift.
  EXPECT_EQ(std::vector<int>({left(2001), left(2003), left(2004)}), std::vector<int>({70, 310, 550}));
  EXPECT_FALSE(enabled(1012));
  EXPECT_TRUE(enabled(1013));

  // A field of page 3 from page 1: one step of 480 pixels and page 3's lists.
  screen.Pages().MovePageCtrl(screen, 2004);
  // Page numbers count from 1, so page 3 is the last one and 0 and 4 below are both out of range.
  EXPECT_EQ(screen.Pages().GetCurrentPage(), 3);
  // The distance is the page difference times 240: from page 1 to page 3 it is 480, which takes
  // 2001 from 70 to -410 and 2004 from 550 to 70.
  EXPECT_EQ(std::vector<int>({left(2001), left(2004)}), std::vector<int>({-410, 70}));
  EXPECT_TRUE(enabled(1012));
  EXPECT_FALSE(enabled(1013));
  EXPECT_EQ(screen.Pages().MovePage(screen, 3), nullptr) << "the current page";
  EXPECT_EQ(screen.Pages().MovePage(screen, 4), nullptr);
  EXPECT_EQ(screen.Pages().MovePage(screen, 0), nullptr);
  screen.DestroyWindow();
}

// The INI has a field and a focus list but no [PAGE]. Turning a page then returns 0, and asking
// for the page of an existing field leaves that field at its x of 70.
TEST_F(Pages, WithoutAPageSectionNothingMoves) {
  TestScreen screen(WriteIni("One.ini", u"[EDIT]\r\n01=2001,70,42,60,26,0,0,0,5,0,1,\r\n[FOCUS]\r\n01=2001\r\n"));
  ASSERT_TRUE(screen.Create(100, nullptr));
  EXPECT_EQ(screen.Pages().MovePageNext(screen), 0u);
  screen.Pages().MovePageCtrl(screen, 2001);
  EXPECT_EQ(ClientRectOf(screen, 2001).left, 70);
  screen.DestroyWindow();
}

// Compares the frame in two ways: by the coloured fills that a render records, and by the window
// order and rectangles of its lines.
class FocusFrame : public ScreenTest {
 protected:
  // What comes before the frame is turned on with style: nothing; the frame with every mark on and
  // off again; or that Off inside a focus move, with On (style) in the move or after it.
  enum class Before { Nothing, OnAndOff, OffInAMove, OffInAMoveAndNoOn };

  // A screen with one edit whose right edge is at right.
  std::vector<std::string> FrameLines(int right, long style, Before before = Before::Nothing) {
    // The edit is 60 wide, so a right edge of 228 gives x 168.
    const int x = right - 60;
    // FOCUSCOLOR=1 picks entry 01 of [COLOR], 000,000,255, which the recording shows as #0000FF.
    // The filter further down depends on that value.
    TestScreen screen(WriteIni(
        "Frame.ini", u"[COLOR]\r\n01=000,000,255\r\n[DIALOG]\r\nRECT=0,0,240,300\r\nFOCUSCOLOR=1\r\nBACKCOLOR=9\r\n"
                     u"[EDIT]\r\n01=2001," +
                         kiv::text::Utf8ToUtf16(std::to_string(x)) + u",50,60,26,0,0,0,5,0,1,\r\n"));
    // An ASSERT macro returns without a value and so cannot stand in a function that returns
    // lines; a failure is recorded here and the code runs on.
    EXPECT_TRUE(screen.Create(100, nullptr));
    kiv::ui::CWnd* edit = screen.GetDlgItem(2001);
    // Style 2 has the most marks, so a mark that wrongly survives the later calls shows up in the
    // result.
    if (before != Before::Nothing) screen.Frame().On(edit, &screen, 2);
    if (before == Before::OnAndOff) screen.Frame().Off();
    if (before == Before::OffInAMove || before == Before::OffInAMoveAndNoOn) {
      // The move lasts as long as this object, to the end of the block. Off and On are therefore
      // called inside it, and Render further down sees the state after it has ended.
      const CKivCtrlFrame::Move move(screen.Frame());
      screen.Frame().Off();
      if (before == Before::OffInAMove) screen.Frame().On(edit, &screen, style);
    }
    // Both cases with a move are left out: one has already called On inside the move, and the
    // other must end without any On.
    if (before != Before::OffInAMove && before != Before::OffInAMoveAndNoOn) screen.Frame().On(edit, &screen, style);
    // The lines keep the order in which they were painted, so callers compare the order as well as
    // the rectangles.
    std::vector<std::string> lines;
    for (const std::string& line : Render())
      if (line.find("#FF0000") != std::string::npos || line.find("#0000FF") != std::string::npos) lines.push_back(line);
    screen.DestroyWindow();
    return lines;
  }
};

TEST_F(FocusFrame, BorderInTheFocusColourAndRedMarksOutsideOrInsideTheScreen) {
  // The edit stands at y 50 to 76 and ends at x R; the border (blue, the focus colour) lies
  // 3 pixels round it; the red marks beside it, cut where the dialog ends at 240.
  auto border = [](int r) {
    // For r 228, l is 168 and the top line is 165,47,231,50. All four lines reach into the
    // corners, so they overlap there.
    const int l = r - 60;
    auto box = [](int a, int b, int c, int d) {
      return "fill " + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d) +
             " #0000FF";
    };
    return std::vector<std::string>{box(l - 3, 47, r + 3, 50), box(l - 3, 76, r + 3, 79), box(l - 3, 47, l, 79),
                                    box(r, 47, r + 3, 79)};
  };
  struct Case {
    const char* name;
    int right;
    long style;
    std::vector<std::string> marks;
  };
  // At 228 the marks start at 233 and are cut at 240. At 229 they move above the field, where the
  // first bar shows its full width of 10, from 213 to 223. The upright line at 230 appears only
  // there: beside the field, 10 pixels further right like the other entry lines, it would start at
  // 240, where the dialog ends.
  const std::vector<Case> cases{
      {"style 0: the border only", 228, 0, {}},
      {"style 1 at 228: three bars outside", 228, 1,
       {"fill 233,52,240,54 #FF0000", "fill 235,55,240,57 #FF0000", "fill 236,58,240,60 #FF0000"}},
      {"style 2 at 228: bars and entry lines outside", 228, 2,
       {"fill 233,52,240,54 #FF0000", "fill 235,55,240,57 #FF0000", "fill 236,58,240,60 #FF0000",
        "fill 234,70,240,71 #FF0000", "fill 235,69,236,72 #FF0000", "fill 236,68,237,73 #FF0000"}},
      {"style 2 at 229: inside the top-right corner", 229, 2,
       {"fill 213,38,223,40 #FF0000", "fill 215,41,221,43 #FF0000", "fill 216,44,220,46 #FF0000",
        "fill 224,43,230,44 #FF0000", "fill 225,42,226,45 #FF0000", "fill 226,41,227,46 #FF0000",
        "fill 230,38,231,44 #FF0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The border comes first and the marks after it, because the comparison also checks the
    // painting order.
    std::vector<std::string> expected = border(c.right);
    expected.insert(expected.end(), c.marks.begin(), c.marks.end());
    EXPECT_EQ(FrameLines(c.right, c.style), expected);
  }
  EXPECT_EQ(FrameLines(228, 0, FocusFrame::Before::OnAndOff), border(228))
      << "Off hides the marks; On with style 0 leaves them hidden";
  EXPECT_EQ(FrameLines(228, 0, FocusFrame::Before::OffInAMove), border(228))
      << "a focus move that turns the frame on again hides the marks it no longer has";
  EXPECT_EQ(FrameLines(228, 0, FocusFrame::Before::OffInAMoveAndNoOn), std::vector<std::string>{})
      << "a focus move that leaves no field framed ends with the frame off";
}

TEST_F(FocusFrame, TheFrameLiesOverEveryControlAfterEachMove) {
  TestScreen screen(WriteIni("Frame.ini", u"[DIALOG]\r\nRECT=0,0,240,300\r\n[EDIT]\r\n01=2001,20,50,60,26,0,0,0,5,0,1,\r\n"
                                          u"02=2002,20,90,60,26,0,0,0,5,0,1,\r\n"));
  ASSERT_TRUE(screen.Create(100, nullptr));
  // The lines on top, the last placed first: the border, then the marks of style 2.
  auto linesOnTop = [&](long style) {
    // Inserting at the front turns the order round, so the line placed last comes first, as the
    // topmost child does in the list it is compared with.
    std::vector<win::HWND> lines;
    for (const auto& line : screen.Frame().GetBorder()) lines.insert(lines.begin(), line.m_hWnd);
    if (style > 0)
      for (const auto& line : screen.Frame().GetScanMark()) lines.insert(lines.begin(), line.m_hWnd);
    if (style == 2)
      for (const auto& line : screen.Frame().GetEntryMark()) lines.insert(lines.begin(), line.m_hWnd);
    std::vector<win::HWND> children = kiv::windows::ChildrenOf(screen.m_hWnd);
    // Only the topmost children count. The minimum keeps resize from padding a short list with
    // null handles; a list that is too short then differs in size and fails.
    children.resize(std::min(children.size(), lines.size()));
    return children == lines;
  };
  // The border's four lines round the control, 3 pixels wide.
  auto borderRound = [&](const kiv::ui::CWnd* control) {
    // Both the control and the lines are measured with GetWindowRect, so no conversion between
    // coordinates is needed.
    win::RECT c, line;
    control->GetWindowRect(&c);
    // The order is that of GetBorder: top, bottom, left, right. The loop compares by index, so a
    // change of order there must be made here too.
    const std::array<win::RECT, 4> expected{{{c.left - 3, c.top - 3, c.right + 3, c.top},
                                             {c.left - 3, c.bottom, c.right + 3, c.bottom + 3},
                                             {c.left - 3, c.top - 3, c.left, c.bottom + 3},
                                             {c.right, c.top - 3, c.right + 3, c.bottom + 3}}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      screen.Frame().GetBorder()[i].GetWindowRect(&line);
      if (line.left != expected[i].left || line.top != expected[i].top || line.right != expected[i].right ||
          line.bottom != expected[i].bottom)
        return false;
    }
    return true;
  };
  kiv::ui::CWnd* first = screen.GetDlgItem(2001);
  kiv::ui::CWnd* second = screen.GetDlgItem(2002);
  screen.Frame().On(first, &screen, 2);
  EXPECT_TRUE(linesOnTop(2));
  EXPECT_TRUE(borderRound(first));
  // The frame goes straight to the other field without Off, and from style 2 to style 0, so the
  // old marks must not stay above the border.
  screen.Frame().On(second, &screen, 0);
  EXPECT_TRUE(linesOnTop(0)) << "the border comes over the marks it leaves behind";
  EXPECT_TRUE(borderRound(second));
  // With SWP_NOMOVE and SWP_NOSIZE the four zeros are ignored and only the stacking order changes:
  // the field now lies above the frame's lines.
  second->SetWindowPos(win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
  screen.Frame().On(first, &screen, 0);
  EXPECT_TRUE(linesOnTop(0)) << "a control raised between two moves goes under the frame again";
  EXPECT_TRUE(borderRound(first));
  screen.Frame().On(first, &screen, 0);
  EXPECT_TRUE(linesOnTop(0) && borderRound(first)) << "the same field again: the lines stay where they are";
  screen.Frame().On(second, &screen, 0);
  EXPECT_TRUE(linesOnTop(0) && borderRound(second)) << "and move on from there";
  screen.DestroyWindow();
}

}  // namespace
}  // namespace kiv::app::testing
