// The built-in controls: what they tell their parent and in which order, and the limits they
// keep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msg_test_support.h"
#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/listview.h"
#include "platform/controls/progress.h"
#include "platform/drawing/canvas.h"
#include "platform/paint/paint.h"
#include "platform/windows/hotkeys.h"
#include "platform/windows/keys.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace {

using namespace win;

// A parent window that writes down the notifications of its children as "<id>:<name>".
class Controls : public kivtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    kiv::windows::WindowOptions options;
    options.className = u"KivTestParent";
    options.style = WS_VISIBLE;
    options.bounds = {0, 0, 240, 320};
    options.proc = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_COMMAND) journal.push_back(std::to_string(LOWORD(w)) + ":" + CommandName(HIWORD(w)));
      if (m == WM_NOTIFY) return OnNotify(*kiv::messages::ParamAs<NMHDR>(l));
      if (m == WM_DRAWITEM) drawn.push_back(kiv::messages::ParamAs<DRAWITEMSTRUCT>(l)->itemState);
      return DefWindowProc(h, m, w, l);
    };
    parent = kiv::windows::Create(options);
  }
  void TearDown() override {
    DestroyWindow(parent);
    MachineTest::TearDown();
  }

  static std::string CommandName(WORD code) {
    switch (code) {
      case EN_SETFOCUS: return "setfocus";
      case EN_KILLFOCUS: return "killfocus";
      case EN_CHANGE: return "change";
      case EN_UPDATE: return "update";
      case EN_MAXTEXT: return "maxtext";
      case BN_CLICKED: return "clicked";
      default: return std::to_string(code);
    }
  }

  LRESULT OnNotify(NMHDR& header) {
    if (header.code == LVN_GETDISPINFO) {
      auto& info = reinterpret_cast<NMLVDISPINFO&>(header);
      cell = u"r" + kiv::text::Utf8ToUtf16(std::to_string(info.item.iItem)) + u"c" +
             kiv::text::Utf8ToUtf16(std::to_string(info.item.iSubItem));
      info.item.pszText = cell.data();
    } else if (header.code == LVN_ITEMCHANGED) {
      const auto& change = reinterpret_cast<NMLISTVIEW&>(header);
      journal.push_back("row" + std::to_string(change.iItem) + ":" + std::to_string(change.uNewState));
    } else if (header.code == NM_CUSTOMDRAW) {
      const auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(header);
      stages.push_back(draw.nmcd.dwDrawStage);
      if (draw.nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) cells.push_back(draw.nmcd.rc);
      if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) return CDRF_NOTIFYSUBITEMDRAW;
      return CDRF_SKIPDEFAULT;
    }
    return 0;
  }

  HWND Make(const char16_t* className, int id, DWORD style = 0, RECT bounds = {10, 10, 110, 36}) {
    return CreateWindowEx(0, className, u"", WS_CHILD | WS_VISIBLE | style, bounds.left, bounds.top,
                          bounds.right - bounds.left, bounds.bottom - bounds.top, parent, static_cast<UINT>(id), 0,
                          nullptr);
  }

  static std::u16string Text(HWND hwnd, int capacity = 400) {
    std::u16string buffer(static_cast<std::size_t>(capacity), u'\0');
    buffer.resize(static_cast<std::size_t>(GetWindowText(hwnd, buffer.data(), capacity)));
    return buffer;
  }

  static void Type(HWND hwnd, std::u16string_view text) {
    for (char16_t c : text) SendMessage(hwnd, WM_CHAR, c, 0);
  }

  HWND parent = 0;
  std::vector<std::string> journal;
  std::vector<UINT> drawn;
  std::vector<DWORD> stages;
  std::vector<RECT> cells;  // rectangles of the cells' drawing stages, in order
  std::u16string cell;
};

TEST_F(Controls, EditTellsItsParentOfEveryChangeAndOfTheFocusInOrder) {
  HWND first = Make(u"EDIT", 2001);
  HWND second = Make(u"EDIT", 2002);
  SetFocus(first);
  Type(first, u"12");
  EXPECT_TRUE(SendMessage(first, EM_GETMODIFY, 0, 0));
  SetWindowText(first, u"abc");
  EXPECT_FALSE(SendMessage(first, EM_GETMODIFY, 0, 0)) << "a set text is no user change";
  SetFocus(second);
  EXPECT_EQ(journal, (std::vector<std::string>{"2001:setfocus", "2001:update", "2001:change", "2001:update",
                                               "2001:change", "2001:update", "2001:change", "2001:killfocus",
                                               "2002:setfocus"}));
  EXPECT_EQ(Text(first), u"abc");
}

// The window lists hold top-level windows with their titles: a top-level edit's title is the
// text typed into it.
TEST_F(Controls, ATopLevelEditIsListedWithTheTextTypedIntoIt) {
  HWND edit = CreateWindowEx(0, u"EDIT", u"", WS_VISIBLE, 0, 0, 100, 26, 0, 0, 0, nullptr);
  ASSERT_NE(edit, HWND(0));
  Type(edit, u"ab");
  EXPECT_EQ(FindWindow(u"EDIT", u"ab"), edit);
  DestroyWindow(edit);
}

TEST_F(Controls, EditTypingKeepsItsLimitAndNeverSplitsACharacter) {
  struct Case {
    const char* name;
    UINT limit;
    std::u16string typed;
    std::u16string kept;
    bool full;
  };
  const std::u16string many(310, u'7');
  const std::vector<Case> cases{
      {"a limit above 255 holds", 300, many, std::u16string(300, u'7'), true},
      {"no room for both halves of a pair: neither goes in", 3, u"ab\U0001F600", u"ab", true},
      {"a pair that fits goes in whole", 4, u"ab\U0001F600", u"ab\U0001F600", false},
      {"control characters are no text", 10, u"a\r\tb\x1b", u"ab", false},
      {"back space takes a pair as one character", 10, u"x\U0001F600\b", u"x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    HWND edit = Make(u"EDIT", 2001);
    SendMessage(edit, EM_LIMITTEXT, c.limit, 0);
    Type(edit, c.typed);
    EXPECT_EQ(Text(edit, 1000), c.kept);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "2001:maxtext") > 0, c.full);
    DestroyWindow(edit);
  }
}

TEST_F(Controls, WindowTextIsCutOnACharacterBoundary) {
  HWND edit = Make(u"EDIT", 2001);
  SetWindowText(edit, u"ab\U0001F600c");
  EXPECT_EQ(Text(edit, 4), u"ab") << "three units would end inside the pair";
  EXPECT_EQ(Text(edit, 5), u"ab\U0001F600");
  HWND label = Make(u"STATIC", 1101);
  SetWindowText(label, u"\U0001F600\U0001F600");
  EXPECT_EQ(Text(label, 4), u"\U0001F600");
}

TEST_F(Controls, EditSelectionAndKeysMoveByCharacters) {
  HWND edit = Make(u"EDIT", 2001);
  SetWindowText(edit, u"a\U0001F600b");
  SendMessage(edit, EM_SETSEL, 2, 2);  // inside the pair: moves before it
  DWORD start = 0;
  DWORD end = 0;
  kiv::messages::PointerParam s(&start);
  kiv::messages::PointerParam e(&end);
  SendMessage(edit, EM_GETSEL, static_cast<WPARAM>(s.value()), e.value());
  EXPECT_EQ(start, 1u);
  SendMessage(edit, WM_KEYDOWN, VK_RIGHT, 0);
  SendMessage(edit, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(Text(edit), u"a\U0001F600");
  SendMessage(edit, EM_SETSEL, 0, -1);
  Type(edit, u"9");
  EXPECT_EQ(Text(edit), u"9") << "typing replaces the selection";
  SetWindowLong(edit, GWL_STYLE, GetWindowLong(edit, GWL_STYLE) | static_cast<LONG>(ES_NUMBER));
  Type(edit, u"x1");
  EXPECT_EQ(Text(edit), u"91");
  SendMessage(edit, EM_SETREADONLY, TRUE, 0);
  Type(edit, u"2");
  EXPECT_EQ(Text(edit), u"91");
}

// A typed character goes in at the caret or over the selection, cased as the style says, and the
// caret stands after it.
TEST_F(Controls, EditTypingGoesInAtTheCaret) {
  struct Case {
    const char* name;
    DWORD style;
    int selStart, selEnd;
    std::u16string typed;
    std::u16string text;
    DWORD caret;
  };
  const std::vector<Case> cases{
      {"at the end", 0, 3, 3, u"de", u"abcde", 5},
      {"in the middle", 0, 1, 1, u"x", u"axbc", 2},
      {"at the start", 0, 0, 0, u"x", u"xabc", 1},
      {"over a selection", 0, 1, 3, u"x", u"ax", 2},
      {"upper case at the end", ES_UPPERCASE, 3, 3, u"de", u"abcDE", 5},
      {"lower case in the middle", ES_LOWERCASE, 2, 2, u"XY", u"abxyc", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND edit = Make(u"EDIT", 2001, c.style);
    SetWindowText(edit, u"abc");
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selEnd);
    Type(edit, c.typed);
    EXPECT_EQ(Text(edit), c.text);
    EXPECT_EQ(static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0)), MAKELONG(c.caret, c.caret));
    DestroyWindow(edit);
  }
}

// Keys typed in one go reach the focus whole and in their order, however many there are.
TEST_F(Controls, ALongTypedTextArrivesWholeAndInOrder) {
  HWND edit = Make(u"EDIT", 2001);
  SetFocus(edit);
  std::u16string typed;
  for (int i = 0; i < 100; ++i) typed.push_back(static_cast<char16_t>(u'a' + i % 26));
  ASSERT_TRUE(kiv::keys::TypeText(typed));
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_EQ(Text(edit), typed);
}

TEST_F(Controls, ButtonClicksOnlyWhileEnabledAndDrawsItsStateWhenOwnerDrawn) {
  HWND button = Make(u"BUTTON", 1014, BS_OWNERDRAW);
  SendMessage(button, BM_CLICK, 0, 0);
  EnableWindow(button, FALSE);
  SendMessage(button, BM_CLICK, 0, 0);
  EXPECT_EQ(journal, std::vector<std::string>{"1014:clicked"});

  kiv::canvas::Canvas screen(240, 320);
  kiv::paint::PaintWindow(parent, screen);
  EnableWindow(button, TRUE);
  SetFocus(button);
  SendMessage(button, WM_KEYDOWN, VK_SPACE, 0);  // held down
  kiv::paint::PaintWindow(parent, screen);
  SendMessage(button, WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(drawn, (std::vector<UINT>{ODS_DISABLED, ODS_SELECTED | ODS_FOCUS}));
  EXPECT_EQ(journal.back(), "1014:clicked");
}

TEST_F(Controls, ProgressBarHoldsItsPositionInItsRangeAndFillsInProportion) {
  HWND bar = Make(PROGRESS_CLASS, 1005, 0, {0, 0, 104, 10});
  ASSERT_NE(bar, 0u);
  EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, FALSE, 0), 100);
  struct Step {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT answer;    // the previous position or range
    LRESULT position;  // afterwards
  };
  const Step steps[] = {
      {PBM_SETPOS, 40, 0, 0, 40},
      {PBM_SETRANGE32, 0, 200000, MAKELONG(0, 100), 40},  // beyond 16 bits: transfers count bytes
      {PBM_SETPOS, 150000, 0, 40, 150000},
      {PBM_DELTAPOS, 100000, 0, 150000, 200000},          // held at the high end
      {PBM_SETRANGE, 0, MAKELONG(10, 20), MAKELONG(0, static_cast<WORD>(200000)), 20},
      {PBM_SETPOS, 3, 0, 20, 10},                         // and at the low end
  };
  for (const Step& s : steps) {
    EXPECT_EQ(SendMessage(bar, s.message, s.wParam, s.lParam), s.answer) << s.message;
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), s.position) << s.message;
  }
  // A quarter of the way: a quarter of the inside (100 pixels within the frame) is filled.
  SendMessage(bar, PBM_SETRANGE32, 0, 2000);
  SendMessage(bar, PBM_SETPOS, 500, 0);
  const kiv::canvas::ScreenKind kind = kiv::canvas::GetScreenKind();
  kiv::canvas::SetScreenKind(kiv::canvas::ScreenKind::Pixels);
  kiv::canvas::Canvas screen(104, 10);
  kiv::paint::PaintWindow(bar, screen);
  kiv::canvas::SetScreenKind(kind);
  const COLORREF fill = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_EQ(screen.GetPixel(2, 5), fill);
  EXPECT_EQ(screen.GetPixel(26, 5), fill);
  EXPECT_NE(screen.GetPixel(27, 5), fill);
  EXPECT_NE(screen.GetPixel(0, 5), fill) << "the frame";
}

TEST_F(Controls, ListViewKeepsRowsOrAsksItsParentForThem) {
  for (const bool ownerData : {false, true}) {
    SCOPED_TRACE(ownerData ? "owner data" : "kept rows");
    HWND list = Make(u"SysListView32", 1101, LVS_REPORT | LVS_SINGLESEL | (ownerData ? LVS_OWNERDATA : 0),
                     {0, 30, 240, 200});
    for (int column = 0; column < 2; ++column) {
      std::u16string heading = column == 0 ? u"No." : u"Name";
      LVCOLUMN lv;
      lv.mask = LVCF_TEXT | LVCF_WIDTH;
      lv.pszText = heading.data();
      lv.cx = 60;
      kiv::messages::PointerParam p(&lv);
      SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(column), p.value());
    }
    EXPECT_EQ(SendMessage(static_cast<HWND>(SendMessage(list, LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0), 2);
    if (ownerData) {
      SendMessage(list, LVM_SETITEMCOUNT, 3, 0);
    } else {
      for (int row = 0; row < 3; ++row) {
        std::u16string first = u"r" + kiv::text::Utf8ToUtf16(std::to_string(row)) + u"c0";
        LVITEM item;
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = first.data();
        kiv::messages::PointerParam p(&item);
        SendMessage(list, LVM_INSERTITEM, 0, p.value());
        std::u16string second = u"r" + kiv::text::Utf8ToUtf16(std::to_string(row)) + u"c1";
        item.iSubItem = 1;
        item.pszText = second.data();
        SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), p.value());
      }
    }
    EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 3);
    char16_t buffer[16] = {};
    LVITEM get;
    get.iSubItem = 1;
    get.pszText = buffer;
    get.cchTextMax = 16;
    kiv::messages::PointerParam p(&get);
    SendMessage(list, LVM_GETITEMTEXT, 2, p.value());
    EXPECT_EQ(std::u16string(buffer), u"r2c1");

    journal.clear();
    SetFocus(list);
    SendMessage(list, WM_KEYDOWN, VK_DOWN, 0);
    SendMessage(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"row0:3", "row0:0", "row1:3"})) << "one row selected at most";

    RECT cellRect;
    cellRect.top = 1;
    cellRect.left = LVIR_BOUNDS;
    kiv::messages::PointerParam r(&cellRect);
    ASSERT_TRUE(SendMessage(list, LVM_GETSUBITEMRECT, 1, r.value()));
    const int rowHeight = cellRect.bottom - cellRect.top;
    EXPECT_EQ(cellRect.left, 60);
    EXPECT_EQ(cellRect.right, 120);
    EXPECT_EQ(cellRect.top, 2 * rowHeight) << "below the header, one row down";

    stages.clear();
    kiv::canvas::Canvas screen(240, 320);
    kiv::paint::PaintWindow(parent, screen);
    // The whole list, then each of the 3 rows and each of its 2 cells.
    ASSERT_EQ(stages.size(), 1u + 3u * 3u);
    EXPECT_EQ(stages[0], CDDS_PREPAINT);
    EXPECT_EQ(stages[1], CDDS_ITEMPREPAINT);
    EXPECT_EQ(stages[2], CDDS_ITEMPREPAINT | CDDS_SUBITEM);
    // A cell's stage gives its rectangle (column 0 up to column 1), for owner drawing without
    // asking for it.
    ASSERT_EQ(cells.size(), 6u);
    const RECT rowOne[] = {{0, cellRect.top, 60, cellRect.bottom}, cellRect};
    for (int column = 0; column < 2; ++column) {
      const RECT& given = cells[2 + static_cast<std::size_t>(column)];
      EXPECT_EQ(std::vector<int>({given.left, given.top, given.right, given.bottom}),
                std::vector<int>({rowOne[column].left, rowOne[column].top, rowOne[column].right, rowOne[column].bottom}))
          << "column " << column;
    }
    cells.clear();
    DestroyWindow(list);
  }
}

// The selected and focused rows are found without visiting every row: they must follow the rows
// when rows come and go, and a list that shrinks drops them with the rows.
TEST_F(Controls, ListViewSelectionFollowsItsRows) {
  HWND list = Make(u"SysListView32", 1101, LVS_REPORT, {0, 30, 240, 200});
  auto insert = [&](int at) {
    std::u16string text = u"x";
    LVITEM item;
    item.mask = LVIF_TEXT;
    item.iItem = at;
    item.pszText = text.data();
    kiv::messages::PointerParam p(&item);
    SendMessage(list, LVM_INSERTITEM, 0, p.value());
  };
  auto state = [&](int row, UINT value, UINT mask) {
    LVITEM item;
    item.state = value;
    item.stateMask = mask;
    kiv::messages::PointerParam p(&item);
    SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), p.value());
  };
  auto next = [&](int from, UINT flags) {
    return static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(from), flags));
  };
  for (int row = 0; row < 5; ++row) insert(row);
  state(1, LVIS_SELECTED, LVIS_SELECTED);
  state(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(next(-1, LVNI_SELECTED), 1) << "several rows stay selected without LVS_SINGLESEL";
  EXPECT_EQ(next(1, LVNI_SELECTED), 3);
  EXPECT_EQ(next(-1, LVNI_FOCUSED), 3);
  EXPECT_EQ(next(2, LVNI_ALL), 3);

  insert(0);  // every row moves down one
  EXPECT_EQ(next(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(next(2, LVNI_SELECTED), 4);
  SendMessage(list, LVM_DELETEITEM, 2, 0);  // the first selected row goes
  EXPECT_EQ(next(-1, LVNI_SELECTED), 3);
  EXPECT_EQ(next(3, LVNI_SELECTED), -1);

  state(1, LVIS_FOCUSED, LVIS_FOCUSED);  // the focus moves: the old focused row loses it
  EXPECT_EQ(next(-1, LVNI_FOCUSED), 1);
  EXPECT_EQ(SendMessage(list, LVM_GETITEMSTATE, 3, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED);
  state(-1, 0, LVIS_SELECTED);  // every row
  EXPECT_EQ(next(-1, LVNI_SELECTED), -1);
  DestroyWindow(list);

  HWND owned = Make(u"SysListView32", 1102, LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA, {0, 30, 240, 200});
  list = owned;
  SendMessage(owned, LVM_SETITEMCOUNT, 100000, 0);
  state(99999, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  state(5, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(next(-1, LVNI_SELECTED), 5) << "one row selected at most";
  EXPECT_EQ(next(-1, LVNI_FOCUSED), 99999);
  SendMessage(owned, LVM_SETITEMCOUNT, 50, 0);
  EXPECT_EQ(next(-1, LVNI_FOCUSED), -1) << "the focused row went with the shrink";
  EXPECT_EQ(next(-1, LVNI_SELECTED), 5);
  DestroyWindow(owned);
}

TEST_F(Controls, KeysGoToTheFocusOrToTheirHotKey) {
  std::vector<std::string> seen;
  HWND edit = Make(u"EDIT", 2001);
  const kiv::windows::WindowProc editProc = kiv::windows::SetProc(edit, nullptr);
  kiv::windows::SetProc(edit, [&seen, editProc](HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_KEYDOWN) seen.push_back("down" + std::to_string(w));
    if (m == WM_CHAR) seen.push_back("char" + std::to_string(w));
    if (m == WM_KEYUP) seen.push_back("up" + std::to_string(w));
    return editProc(h, m, w, l);
  });
  SetFocus(edit);
  ASSERT_TRUE(RegisterHotKey(parent, 7, 0, VK_F7));
  EXPECT_TRUE(kiv::keys::PressKey(VK_RETURN));
  EXPECT_TRUE(kiv::keys::TypeText(u"a-"));
  EXPECT_TRUE(kiv::keys::PressKey(VK_F7));
  MSG msg;
  std::vector<UINT> hotKeys;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_HOTKEY) hotKeys.push_back(msg.wParam);
    DispatchMessage(&msg);
  }
  UnregisterHotKey(parent, 7);
  EXPECT_EQ(seen, (std::vector<std::string>{"down13", "char13", "up13", "down65", "char97", "up65", "char45"}));
  EXPECT_EQ(hotKeys, std::vector<UINT>{7});
  EXPECT_EQ(Text(edit), u"a-");
  EXPECT_EQ(kiv::keys::KeyFromName("f4"), VK_F4);
  EXPECT_EQ(kiv::keys::KeyFromName("Enter"), VK_RETURN);
  EXPECT_EQ(kiv::keys::KeyFromName("F25"), std::nullopt);
}

// A key name from a script names one key or none; a number too long for any key is no key (and
// no failure of the reader).
TEST_F(Controls, KeyNamesNameOneKeyOrNone) {
  const std::vector<std::pair<std::string, std::optional<UINT>>> cases{
      {"F1", VK_F1},           {"f24", VK_F1 + 23},    {"F09", VK_F1 + 8},     {"F0", std::nullopt},
      {"F25", std::nullopt},   {"F100", std::nullopt}, {"F99999999999", std::nullopt},
      {"F", UINT('F')},        {"f1x", std::nullopt},  {"pageDown", VK_NEXT},  {"", std::nullopt},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(kiv::keys::KeyFromName(name), key) << name;
}

}  // namespace
