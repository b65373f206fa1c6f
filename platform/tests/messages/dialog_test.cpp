// Dialogs: templates, the tab order that z-order makes, the dialog manager's keys, and message
// boxes shown as windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msg_test_support.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit.h"
#include "platform/controls/message_box.h"
#include "platform/controls/static.h"
#include "platform/process/thread.h"
#include "platform/windows/hooks.h"
#include "platform/windows/keys.h"
#include "platform/windows/modal.h"
#include "platform/windows/msgbox.h"

namespace {

using namespace win;
using kiv::dialogs::ControlTemplate;
using kiv::dialogs::DialogTemplate;

constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// Two CBT hooks that note their calls; the newer one relabels the OK button of the window that
// becomes active.
std::vector<std::string> g_hookCalls;
HHOOK g_olderHook = 0;
HHOOK g_newerHook = 0;
LRESULT OlderHook(int code, WPARAM wParam, LPARAM lParam) {
  g_hookCalls.push_back("older " + std::to_string(code));
  return CallNextHookEx(g_olderHook, code, wParam, lParam);
}
LRESULT NewerHook(int code, WPARAM wParam, LPARAM lParam) {
  g_hookCalls.push_back("newer " + std::to_string(code));
  if (code == HCBT_ACTIVATE) SetDlgItemText(static_cast<HWND>(wParam), IDOK, u"SETUP");
  return CallNextHookEx(g_newerHook, code, wParam, lParam);
}

class Dialogs : public kivtest::MachineTest {
 protected:
  // A dialog of three edits 1, 2, 3, a text 4 and the buttons OK and Cancel, in that order.
  HWND MakeDialog() {
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE;
    t.rect = {0, 0, 240, 300};
    for (UINT id : {1u, 2u, 3u}) t.controls.push_back({u"EDIT", u"text", id + 100, kTab, 0, {10, 30 * static_cast<int>(id), 100, 30 * static_cast<int>(id) + 20}});
    t.controls.push_back({u"STATIC", u"label", 104, WS_CHILD | WS_VISIBLE, 0, {10, 150, 100, 170}});
    t.controls.push_back({u"BUTTON", u"OK", IDOK, kTab, 0, {10, 200, 70, 224}});
    t.controls.push_back({u"BUTTON", u"Cancel", IDCANCEL, kTab, 0, {80, 200, 140, 224}});
    return kiv::dialogs::CreateDialogFromTemplate(
        t, 0,
        [this](HWND h) {
          kiv::windows::SetProc(h, [this](HWND d, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_INITDIALOG) return TRUE;
            if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED) commands.push_back(LOWORD(w));
            return DefDlgProc(d, m, w, l);
          });
        },
        0);
  }

  int FocusId() { return GetDlgCtrlID(GetFocus()); }

  // Every waiting message through the dialog manager.
  void Pump(HWND dialog) {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(dialog, &msg)) DispatchMessage(&msg);
  }

  std::vector<int> commands;
};

TEST_F(Dialogs, TabOrderFollowsTheZOrderAndSkipsWhatCannotTakeTheFocus) {
  HWND dialog = MakeDialog();
  ASSERT_NE(dialog, 0u);
  EXPECT_EQ(FocusId(), 101) << "WM_INITDIALOG answered TRUE: the first tab item";
  auto next = [&](int id, bool previous = false) {
    return GetDlgCtrlID(GetNextDlgTabItem(dialog, GetDlgItem(dialog, id), previous ? TRUE : FALSE));
  };
  EXPECT_EQ(next(101), 102);
  EXPECT_EQ(next(103), IDOK) << "the text has no tab stop";
  EXPECT_EQ(next(IDCANCEL), 101) << "wraps round";
  EXPECT_EQ(next(101, true), IDCANCEL);

  // To the bottom of the z-order: visited last.
  SetWindowPos(GetDlgItem(dialog, 101), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  EXPECT_EQ(next(IDCANCEL), 101);
  EXPECT_EQ(next(101), 102);
  EnableWindow(GetDlgItem(dialog, 102), FALSE);
  ShowWindow(GetDlgItem(dialog, 103), SW_HIDE);
  EXPECT_EQ(next(101), IDOK);
  DestroyWindow(dialog);
}

TEST_F(Dialogs, NextControlMessageMovesTheFocusAndSelectsAnEditsText) {
  HWND dialog = MakeDialog();
  SendMessage(dialog, WM_NEXTDLGCTL, 0, FALSE);
  EXPECT_EQ(FocusId(), 102);
  DWORD start = 9;
  DWORD end = 9;
  kiv::messages::PointerParam s(&start);
  kiv::messages::PointerParam e(&end);
  SendMessage(GetFocus(), EM_GETSEL, static_cast<WPARAM>(s.value()), e.value());
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 4u);
  SendMessage(dialog, WM_NEXTDLGCTL, 1, FALSE);
  EXPECT_EQ(FocusId(), 101);
  SendMessage(dialog, WM_NEXTDLGCTL, GetDlgItem(dialog, IDCANCEL), TRUE);
  EXPECT_EQ(FocusId(), IDCANCEL);
  DestroyWindow(dialog);
}

TEST_F(Dialogs, DialogManagerGivesTabEnterAndEscapeTheirMeaning) {
  HWND dialog = MakeDialog();
  kiv::keys::PressKey(VK_TAB);
  Pump(dialog);
  EXPECT_EQ(FocusId(), 102);
  kiv::keys::PressKey(VK_RETURN);  // in an edit: the default button
  Pump(dialog);
  SetFocus(GetDlgItem(dialog, IDCANCEL));
  kiv::keys::PressKey(VK_RETURN);  // on a button: that button
  Pump(dialog);
  kiv::keys::PressKey(VK_ESCAPE);
  Pump(dialog);
  EXPECT_EQ(commands, (std::vector<int>{IDOK, IDCANCEL, IDCANCEL}));
  DestroyWindow(dialog);
}

// The key's message, as WM_GETDLGCODE's lParam names it to the control, and what the control
// changes in it reaches the dialog manager; also when the control asks the dialog manager about
// another key meanwhile.
TEST_F(Dialogs, AControlAskedForItsCodeSeesTheKeyAndMayChangeIt) {
  HWND dialog = MakeDialog();
  HWND edit = GetDlgItem(dialog, 101);
  ASSERT_EQ(FocusId(), 101);
  std::vector<std::pair<UINT, WPARAM>> seen;
  kiv::windows::WindowProc own;
  own = kiv::windows::SetProc(edit, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_GETDLGCODE) return own(h, m, w, l);
    auto* key = kiv::messages::ParamAs<MSG>(l);
    if (key == nullptr) return 0;
    seen.emplace_back(key->message, key->wParam);
    if (key->wParam == VK_F5) {
      MSG other{h, WM_KEYDOWN, 'B', 1, 0, {}};
      IsDialogMessage(dialog, &other);
      seen.emplace_back(key->message, key->wParam);
      key->wParam = VK_TAB;  // F5 moves on, as Tab does
    }
    return own(h, m, w, l);
  });
  MSG key{edit, WM_KEYDOWN, VK_F5, 1, 0, {}};
  EXPECT_TRUE(IsDialogMessage(dialog, &key));
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_F5}, {WM_KEYDOWN, 'B'}, {WM_KEYDOWN, VK_F5}}));
  EXPECT_EQ(key.wParam, static_cast<WPARAM>(VK_TAB));
  EXPECT_EQ(FocusId(), 102);
  DestroyWindow(dialog);
}

TEST_F(Dialogs, MessageBoxShownAsAWindowWaitsForItsAnswer) {
  struct Case {
    const char* name;
    UINT type;
    std::vector<std::string> steps;  // a key name, or "press <caption>"
    int answer;
  };
  const std::vector<Case> cases{
      {"Enter takes the default button", MB_YESNO | MB_DEFBUTTON2, {"Enter"}, IDNO},
      {"a pressed button answers", MB_YESNO | MB_DEFBUTTON2, {"press Yes"}, IDYES},
      {"Escape without Cancel is no answer", MB_YESNO, {"Escape", "Right", "Enter"}, IDNO},
      {"Escape is Cancel", MB_OKCANCEL, {"Escape"}, IDCANCEL},
      {"an OK box ends with Escape", MB_OK, {"Escape"}, IDOK},
  };
  ::setenv("KIV_MSGBOX_LOG", (root_ / "boxes.log").c_str(), 1);
  kiv::controls::UseMessageBoxWindows(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t next = 0;
    std::u16string shownText;
    kiv::messages::SetIdleHook([&] {
      if (next >= c.steps.size()) return false;
      const std::string step = c.steps[next++];
      if (step.rfind("press ", 0) == 0) {
        HWND active = kiv::keys::InputTarget();
        HWND dialog = GetParent(active) ? GetParent(active) : active;
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
          char16_t text[32] = {};
          GetWindowText(child, text, 32);
          if (kiv::text::Utf16ToUtf8(text) == step.substr(6)) PostMessage(child, BM_CLICK, 0, 0);
        }
      } else {
        kiv::keys::PressKey(*kiv::keys::KeyFromName(step));
      }
      char16_t text[64] = {};
      GetDlgItemText(GetParent(kiv::keys::InputTarget()), kiv::controls::kMessageBoxTextId, text, 64);
      shownText = text;
      return true;
    });
    EXPECT_EQ(MessageBox(0, u"Delete the record?", u"Records", c.type), c.answer);
    EXPECT_EQ(shownText, u"Delete the record?");
  }
  kiv::messages::SetIdleHook({});
  kiv::controls::UseMessageBoxWindows(false);
  ::unsetenv("KIV_MSGBOX_LOG");
  EXPECT_NE(kivtest::ReadFile(root_ / "boxes.log").find("answer=NO (shown)"), std::string::npos);
}

TEST_F(Dialogs, ACbtHookSeesEachWindowThatBecomesActiveUntilItIsRemoved) {
  EXPECT_EQ(SetWindowsHookEx(WH_CBT, OlderHook, 0, GetCurrentThreadId() + 1), 0u) << "another thread";
  EXPECT_EQ(SetWindowsHookEx(WH_CBT + 1, OlderHook, 0, GetCurrentThreadId()), 0u) << "another kind";
  g_olderHook = SetWindowsHookEx(WH_CBT, OlderHook, 0, GetCurrentThreadId());
  g_newerHook = SetWindowsHookEx(WH_CBT, NewerHook, 0, GetCurrentThreadId());
  ASSERT_NE(g_olderHook, 0u);
  ASSERT_NE(g_newerHook, 0u);
  g_hookCalls.clear();
  // Neither a child nor a window that never activates is reported.
  kiv::windows::WindowOptions quiet;
  quiet.style = WS_POPUP | WS_VISIBLE;
  quiet.exStyle = WS_EX_NOACTIVATE;
  const HWND tip = kiv::windows::Create(quiet);
  CreateWindowEx(0, u"BUTTON", u"OK", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, tip, IDOK, 0, nullptr);
  EXPECT_TRUE(g_hookCalls.empty());
  DestroyWindow(tip);

  ::setenv("KIV_MSGBOX_LOG", (root_ / "boxes.log").c_str(), 1);
  kiv::controls::UseMessageBoxWindows(true);
  std::u16string okText;
  kiv::messages::SetIdleHook([&] {
    const HWND box = FindWindow(nullptr, u"Setup");
    if (box == 0) return false;
    char16_t text[16] = {};
    GetDlgItemText(box, IDOK, text, 16);
    okText = text;
    PostMessage(GetDlgItem(box, IDCANCEL), BM_CLICK, 0, 0);
    return true;
  });
  EXPECT_EQ(MessageBox(0, u"Install now?", u"Setup", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(okText, u"SETUP");
  const std::string activate = std::to_string(HCBT_ACTIVATE);
  EXPECT_EQ(g_hookCalls, (std::vector<std::string>{"newer " + activate, "older " + activate}));

  EXPECT_TRUE(UnhookWindowsHookEx(g_newerHook));
  EXPECT_FALSE(UnhookWindowsHookEx(g_newerHook));
  g_hookCalls.clear();
  EXPECT_EQ(MessageBox(0, u"Install now?", u"Setup", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(okText, u"OK");
  EXPECT_EQ(g_hookCalls, std::vector<std::string>{"older " + activate});
  EXPECT_TRUE(UnhookWindowsHookEx(g_olderHook));
  kiv::messages::SetIdleHook({});
  kiv::controls::UseMessageBoxWindows(false);
  ::unsetenv("KIV_MSGBOX_LOG");
}

}  // namespace
