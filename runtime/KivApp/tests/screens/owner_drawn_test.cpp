// The owner-drawn controls: frames of a bitmap strip, a stretched label face, and a list with
// tinted rows drawn cell by cell.
#include <gtest/gtest.h>

#include "../../../../platform/tests/golden_picture.h"
#include "kivapp/screens/kiv_img_btn.h"
#include "kivapp/screens/kiv_list_ctrl.h"
#include "platform/controls/button.h"
#include "screen_test_support.h"

namespace kiv::app::testing {
namespace {

class OwnerDrawn : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // A strip of five frames, 40 pixels each.
    WriteBitmap("btn.bmp", 200, 24, [](int x, int) { return win::RGB(static_cast<win::BYTE>(x / 40 * 50), 0, 0); });
    WriteBitmap("title.bmp", 4, 4, [](int, int) { return win::RGB(0, 0, 128); });
  }
};

TEST_F(OwnerDrawn, ImageButtonShowsTheFrameOfItsState) {
  TestScreen screen(WriteIni("Buttons.ini", u"[COLOR]\r\n01=000,000,255\r\n[DIALOG]\r\nRECT=0,0,240,300\r\n"
                                            u"[BITMAP]\r\n01=btn.bmp\r\n02=title.bmp\r\n"
                                            u"[IMGLABEL]\r\n01=1000,0,0,240,24,0,1,2,C,Orders\r\n"
                                            u"[IMGBTN]\r\n01=1011,0,276,60,24,0,0,1,C,End\r\n"));
  ASSERT_TRUE(screen.Create(100, nullptr));
  auto* button = dynamic_cast<CKivImgBtn*>(screen.Ctrls().GetAt(1011)->wnd.get());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetFrameWidth(), 40);
  auto shown = [&] {
    const auto lines = Render();
    std::vector<std::string> out = LinesWith(lines, "-> 0,276");
    for (const std::string& line : LinesWith(lines, "\"End\"")) out.push_back(line);
    return out;
  };
  EXPECT_EQ(shown(), (std::vector<std::string>{"image 200x24 0,0,60,24 -> 0,276,60,300",
                                               "text 21,282,39,294 \"End\" h=12 w=400 #000000"}));
  button->SetState(win::TRUE);
  EXPECT_EQ(shown().front(), "image 200x24 80,0,140,24 -> 0,276,60,300") << "pressed: the third frame";
  button->SetState(win::FALSE);
  button->EnableWindow(win::FALSE);
  EXPECT_EQ(shown(), (std::vector<std::string>{"image 200x24 120,0,180,24 -> 0,276,60,300",
                                               "text 21,282,39,294 \"End\" h=12 w=400 #D9D9D9"}));
  button->EnableWindow(win::TRUE);
  button->SetFocus();
  EXPECT_EQ(shown().front(), "image 200x24 160,0,200,24 -> 0,276,40,300") << "focused: the last frame";
  // The label: its bitmap stretched over it, its text in its colour.
  const auto lines = Render();
  EXPECT_EQ(LinesWith(lines, "-> 0,0,240,24"), std::vector<std::string>{"image 4x4 0,0,4,4 -> 0,0,240,24"});
  EXPECT_EQ(LinesWith(lines, "Orders"), std::vector<std::string>{"text 102,6,138,18 \"Orders\" h=12 w=400 #0000FF"});
  screen.DestroyWindow();
}

TEST_F(OwnerDrawn, ListTintsOddRowsAndHighlightsTheSelectedOne) {
  TestScreen screen(WriteIni("List.ini", u"[COLOR]\r\n01=000,128,000\r\n[DIALOG]\r\nRECT=0,0,240,300\r\n"
                                         u"[LISTCTRL]\r\n01=1101,0,0,240,200,0,0,0,,,1\r\n"));
  ASSERT_TRUE(screen.Create(100, nullptr));
  auto* list = dynamic_cast<CKivListCtrl*>(screen.Ctrls().GetAt(1101)->wnd.get());
  ASSERT_NE(list, nullptr);
  // Kept rows, for the test: the list's owner-data style asks its parent otherwise.
  list->ModifyStyle(win::LVS_OWNERDATA, 0);
  list->AddColumnEx(u"Quantity", 'R', 4, u"8");
  list->AddColumn(u"Name", 'L', 60);
  EXPECT_EQ(list->GetColumnWidth(0), 60) << "the heading and two blanks are wider than 8888 and a blank";
  for (int row = 0; row < 5; ++row) {
    const std::u16string n = kiv::text::Utf8ToUtf16(std::to_string(row + 1));
    list->SetCtrlText(-1, 0, n.c_str());
    list->SetCtrlText(row, 1, (u"item" + n).c_str());
  }
  list->SetCtrlText(-1, 1, u"nowhere");  // the row after the last: nothing
  EXPECT_EQ(list->GetItemCount(), 5);
  list->SetItemState(3, win::LVIS_SELECTED, win::LVIS_SELECTED);

  win::RECT first;
  ASSERT_TRUE(list->GetCellRect(0, 0, win::LVIR_BOUNDS, first));
  EXPECT_EQ(first.right, 60) << "column 0 ends where column 1 starts";
  const int h = first.bottom - first.top;
  const auto lines = Render();
  auto cellFills = [&](int row) {
    const std::string top = "," + std::to_string(first.top + row * h) + ",60,";
    return LinesWith(LinesWith(lines, "fill 2" + top), "fill");
  };
  EXPECT_EQ(cellFills(0), std::vector<std::string>{"fill 2," + std::to_string(first.top) + ",60," +
                                                   std::to_string(first.bottom) + " #FFFFFF"});
  EXPECT_EQ(cellFills(1).back().substr(cellFills(1).back().size() - 7), "#CCFFCC");
  EXPECT_EQ(cellFills(3).back().substr(cellFills(3).back().size() - 7), "#008000") << "the highlight colour";
  EXPECT_EQ(LinesWith(lines, "\"item4\"").front().substr(LinesWith(lines, "\"item4\"").front().size() - 7), "#FFFFFF");
  screen.DestroyWindow();
}

// The alignment letters of a LISTCTRL entry go into the list's style as the image controls take
// them; columns are aligned as they are added. The picture: a list of right, centred and left
// columns with a tinted and a selected row.
TEST_F(OwnerDrawn, ListAlignmentAndAPictureOfItsColumns) {
  TestScreen screen(WriteIni("Lists.ini", u"[COLOR]\r\n01=000,128,000\r\n[DIALOG]\r\nRECT=0,0,240,300\r\n"
                                          u"[LISTCTRL]\r\n01=1101,0,0,240,92,0,0,0,RB,,1\r\n"
                                          u"02=1102,0,100,240,60,0,0,0,C\r\n03=1103,0,170,240,60,0,0,0,\r\n"));
  ASSERT_TRUE(screen.Create(100, nullptr));
  for (const auto& [id, alignment] : {std::pair{1101, win::BS_RIGHT}, {1102, win::BS_CENTER}, {1103, win::BS_LEFT}}) {
    const auto style = static_cast<win::DWORD>(win::GetWindowLong(win::GetDlgItem(screen.m_hWnd, id), win::GWL_STYLE));
    EXPECT_EQ(style & (win::BS_RIGHT | win::BS_CENTER | win::BS_LEFT), static_cast<win::DWORD>(alignment)) << id;
  }
  auto* list = dynamic_cast<CKivListCtrl*>(screen.Ctrls().GetAt(1101)->wnd.get());
  ASSERT_NE(list, nullptr);
  list->ModifyStyle(win::LVS_OWNERDATA, 0);  // kept rows, for the test
  list->AddColumn(u"Qty", 'R', 60);
  list->AddColumn(u"Code", 'C', 80);
  list->AddColumn(u"Name", 'L', 100);
  const char16_t* rows[][3] = {{u"5", u"1001", u"Green tea"}, {u"12", u"1002", u"Coffee"}, {u"120", u"1003", u"Cocoa"}};
  for (int row = 0; row < 3; ++row) {
    list->SetCtrlText(-1, 0, rows[row][0]);
    list->SetCtrlText(row, 1, rows[row][1]);
    list->SetCtrlText(row, 2, rows[row][2]);
  }
  list->SetItemState(2, win::LVIS_SELECTED, win::LVIS_SELECTED);
  kiv::testing::ExpectGoldenPicture(kiv::testing::WindowPicture(list->m_hWnd), root_, "runtime/KivApp/tests/golden",
                                    "list_columns.png");
  screen.DestroyWindow();
}

}  // namespace
}  // namespace kiv::app::testing
