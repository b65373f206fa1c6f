/*
 * Builds dialogs from registered templates and gives them their keyboard behaviour. Creation makes
 * the window hidden, adds the controls, sends WM_INITDIALOG, sets the focus and shows the result
 * last. After that a message loop offers its messages to IsDialogMessage, which turns Tab, arrows,
 * Enter and Escape into focus moves or WM_COMMAND and dispatches the rest itself. DefDlgProc
 * supplies the dialog's own answers, among them the default button's id, which it keeps in the
 * window's extra bytes and which Enter reads back.
 */
#include "platform/controls/dialog.h"

#include <map>
#include <mutex>
#include <vector>

#include "controls/control_support.h"
#include "platform/base/lasterror.h"
#include "platform/controls/button.h"
#include "platform/controls/colours.h"
#include "platform/controls/edit.h"
#include "platform/windows/keys.h"
#include "platform/windows/msgbox.h"

namespace kiv::dialogs {
namespace {

// Extra window bytes of a dialog: the message result, then the default button's id.
constexpr int kDefIdIndex = 4;
constexpr win::LRESULT kHasDefId = 0x534B;  // DC_HASDEFID

struct Templates {
  std::mutex lock;
  std::map<win::UINT, DialogTemplate> byId;
};
// Allocated once and never destroyed, so the map and its lock remain usable while other static
// objects are being torn down.
Templates& templates() {
  static Templates* t = new Templates;
  return *t;
}

// The dialog itself or a window within it.
bool DialogOrWithin(win::HWND dialog, win::HWND hwnd) {
  if (hwnd == dialog) return true;
  return win::IsChild(dialog, hwnd) != win::FALSE;
}

// Looks at the window's own style bits, not at its parents: controls of a dialog that is still
// hidden pass, which CreateDialogFromTemplate needs to find the first focus.
bool TakesInput(win::HWND hwnd) {
  const win::DWORD style = controls::StyleOf(hwnd);
  return (style & win::WS_VISIBLE) != 0 && (style & win::WS_DISABLED) == 0;
}

// The next (or previous) child after control that passes the test, wrapping round; control
// itself when no other does; 0 when none.
template <class Test>
win::HWND Step(win::HWND dialog, win::HWND control, bool previous, Test test) {
  const std::vector<win::HWND> children = windows::ChildrenOf(dialog);
  const auto n = static_cast<std::ptrdiff_t>(children.size());
  if (n == 0) return 0;
  std::ptrdiff_t at = -1;
  for (std::ptrdiff_t i = 0; i < n; ++i)
    if (children[static_cast<std::size_t>(i)] == control) at = i;
  if (at < 0) at = previous ? 0 : n - 1;  // so that the first step lands on an end
  for (std::ptrdiff_t k = 1; k <= n; ++k) {
    // The added n keeps the index from going negative, as % keeps the sign in C++: with n = 3 and
    // at = 0, one step back is (-1 % 3 + 3) % 3 = 2. At k = n the walk is back at its start, so
    // that child is tested last.
    const std::ptrdiff_t i = ((at + (previous ? -k : k)) % n + n) % n;
    const win::HWND candidate = children[static_cast<std::size_t>(i)];
    if (test(candidate, i)) return candidate;
  }
  return 0;
}

// WM_NEXTDLGCTL has two forms: with lParam nonzero wParam is the window to focus; with lParam 0 it
// is a direction, nonzero meaning backwards. Tab sends 0, 0, the next tab stop after the focus.
win::HWND FocusTarget(win::HWND dialog, win::WPARAM wParam, win::LPARAM lParam) {
  if (lParam != 0) return static_cast<win::HWND>(wParam);
  return win::GetNextDlgTabItem(dialog, win::GetFocus(), wParam != 0 ? win::TRUE : win::FALSE);
}

// A target of 0 leaves the focus alone, so callers pass on a failed search unchecked. A control
// that reports DLGC_HASSETSEL gets its whole text selected, so that typing replaces it.
void MoveFocus(win::HWND target) {
  if (target == 0) return;
  win::SetFocus(target);
  if ((win::SendMessage(target, win::WM_GETDLGCODE, 0, 0) & win::DLGC_HASSETSEL) != 0)
    win::SendMessage(target, win::EM_SETSEL, 0, -1);
}

// WM_GETDLGCODE's lParam names the key's message; what the control changes in it comes back.
win::LRESULT AskDialogCode(win::HWND control, win::MSG* msg) {
  const messages::PointerParam param(msg);
  return win::SendMessage(control, win::WM_GETDLGCODE, msg->wParam, param.value());
}

// A disabled control blocks its command, but an id without a control is still sent, with lParam 0.
// Escape therefore reaches a dialog that has no Cancel button.
void Command(win::HWND dialog, int id) {
  const win::HWND control = win::GetDlgItem(dialog, id);
  if (control != 0 && !win::IsWindowEnabled(control)) return;
  win::SendMessage(dialog, win::WM_COMMAND, win::MAKEWPARAM(static_cast<win::WORD>(id), win::BN_CLICKED),
                   static_cast<win::LPARAM>(control));
}

}  // namespace

// Registering an id a second time replaces the earlier template.
void RegisterTemplate(win::UINT id, DialogTemplate dialog) {
  Templates& t = templates();
  std::lock_guard guard(t.lock);
  t.byId[id] = std::move(dialog);
}

// Returns a copy, so the caller holds no reference into the map once the lock is released. An
// unknown id yields a template without controls, as large as the screen.
DialogTemplate FindTemplate(win::UINT id) {
  Templates& t = templates();
  std::lock_guard guard(t.lock);
  auto it = t.byId.find(id);
  if (it != t.byId.end()) return it->second;
  DialogTemplate empty;
  empty.rect = {0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
  return empty;
}

win::HWND CreateDialogFromTemplate(const DialogTemplate& dialog, win::HWND owner,
                                   const std::function<void(win::HWND)>& attach, win::LPARAM initParam) {
  const win::RECT& r = dialog.rect;
  const win::HWND hwnd = win::CreateWindowEx(dialog.exStyle, dialog.className.c_str(), dialog.title.c_str(),
                                             dialog.style & ~win::WS_VISIBLE, r.left, r.top, r.right - r.left,
                                             r.bottom - r.top, owner, 0, 0, nullptr);
  if (hwnd == 0) return 0;
  // Runs before the controls and WM_INITDIALOG, so that what it sets up on the window is in place
  // for both.
  if (attach) attach(hwnd);
  for (const ControlTemplate& c : dialog.controls) {
    win::CreateWindowEx(c.exStyle, c.className.c_str(), c.text.c_str(), c.style | win::WS_CHILD, c.rect.left,
                        c.rect.top, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top, hwnd, c.id, 0, nullptr);
  }
  const win::HWND first = win::GetNextDlgTabItem(hwnd, 0, win::FALSE);
  // A nonzero answer asks for the default focus; 0 means that the handler has placed the focus
  // itself. The handler may also destroy the dialog, hence the IsWindow tests from here on, and a
  // result of 0 in that case.
  if (win::SendMessage(hwnd, win::WM_INITDIALOG, first, initParam) != 0 && first != 0 && win::IsWindow(hwnd))
    MoveFocus(first);
  if (win::IsWindow(hwnd) && (dialog.style & win::WS_VISIBLE) != 0) win::ShowWindow(hwnd, win::SW_SHOW);
  return win::IsWindow(hwnd) ? hwnd : 0;
}

}  // namespace kiv::dialogs

namespace win {

namespace {

// The messages a dialog answers otherwise than any window; out of line, so that a notification
// passes DefDlgProc without the frame this needs.
[[gnu::noinline]] LRESULT DialogDefault(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NEXTDLGCTL:
      kiv::dialogs::MoveFocus(kiv::dialogs::FocusTarget(dialog, wParam, lParam));
      return 0;
    // The dialog is asked for its own brush first, so a handler of WM_CTLCOLORDLG decides the
    // background; an answer that is no brush gives the default colour.
    case WM_ERASEBKGND: {
      const HDC dc = static_cast<HDC>(wParam);
      auto brush = static_cast<HBRUSH>(SendMessage(dialog, WM_CTLCOLORDLG, dc, static_cast<LPARAM>(dialog)));
      if (!kiv::gdi::BrushOf(brush)) brush = kiv::controls::DefaultControlColour(WM_CTLCOLORDLG, dc);
      if (auto* canvas = kiv::paint::CanvasOf(dc)) canvas->FillRect(kiv::controls::ClientOf(dialog), brush);
      return TRUE;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return static_cast<LRESULT>(kiv::controls::DefaultControlColour(message, static_cast<HDC>(wParam)));
    // Closing is only a Cancel command here: the window is not destroyed, and a disabled Cancel
    // button keeps the dialog open.
    case WM_CLOSE:
      kiv::dialogs::Command(dialog, IDCANCEL);
      return 0;
    // The id goes in the low word and the marker in the high word. With nothing stored the id is
    // IDOK (1), giving 0x534B0001; a stored 0 cannot be told from none.
    case DM_GETDEFID: {
      const LONG id = GetWindowLong(dialog, kiv::dialogs::kDefIdIndex);
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(id != 0 ? id : IDOK), kiv::dialogs::kHasDefId));
    }
    case DM_SETDEFID:
      SetWindowLong(dialog, kiv::dialogs::kDefIdIndex, static_cast<LONG>(wParam));
      return TRUE;
    default:
      return DefWindowProc(dialog, message, wParam, lParam);
  }
}

}  // namespace

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Notifications (two for every typed character) have no dialog default: one test, no switch.
  if (message == WM_COMMAND) return DefWindowProc(dialog, message, wParam, lParam);
  return DialogDefault(dialog, message, wParam, lParam);
}

// TRUE means the message is finished, dispatched here or used up as a dialog key, and the caller
// must not dispatch it again. FALSE leaves it wholly to the caller.
BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (msg == nullptr || dialog == 0 || !kiv::dialogs::DialogOrWithin(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    // The control's answer comes first: a key it claims leaves the switch and is dispatched to it
    // like any other message.
    const LRESULT code = kiv::dialogs::AskDialogCode(msg->hwnd, msg);
    if ((code & DLGC_WANTALLKEYS) == 0) {
      switch (msg->wParam) {
        case VK_TAB:
          if ((code & DLGC_WANTTAB) != 0) break;
          SendMessage(dialog, WM_NEXTDLGCTL, 0, 0);
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
          if ((code & DLGC_WANTARROWS) != 0) break;
          kiv::dialogs::MoveFocus(
              GetNextDlgGroupItem(dialog, msg->hwnd, msg->wParam == VK_LEFT || msg->wParam == VK_UP ? TRUE : FALSE));
          return TRUE;
        case VK_RETURN:
          // Enter on a focused button presses that button; elsewhere it presses the default one,
          // whose id LOWORD separates from the marker.
          if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
            kiv::dialogs::Command(dialog, GetDlgCtrlID(msg->hwnd));
          } else {
            kiv::dialogs::Command(dialog, LOWORD(static_cast<DWORD>(SendMessage(dialog, DM_GETDEFID, 0, 0))));
          }
          return TRUE;
        case VK_ESCAPE:
          kiv::dialogs::Command(dialog, IDCANCEL);
          return TRUE;
        default:
          break;
      }
    }
  }
  // Keys used above have already returned, so no WM_CHAR is made from them.
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  return kiv::dialogs::Step(dialog, control, previous != FALSE, [](HWND c, std::ptrdiff_t) {
    return kiv::dialogs::TakesInput(c) && (kiv::controls::StyleOf(c) & WS_TABSTOP) != 0;
  });
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  // The group of control: from the nearest WS_GROUP child at or above it to the next one.
  const std::vector<HWND> children = kiv::windows::ChildrenOf(dialog);
  std::size_t at = 0;
  while (at < children.size() && children[at] != control) ++at;
  // For a control that is not in the list the answer is 0, which MoveFocus ignores.
  if (at == children.size()) return 0;
  std::size_t first = at;
  while (first > 0 && (kiv::controls::StyleOf(children[first]) & WS_GROUP) == 0) --first;
  std::size_t end = at + 1;
  while (end < children.size() && (kiv::controls::StyleOf(children[end]) & WS_GROUP) == 0) ++end;
  const std::size_t n = end - first;
  for (std::size_t k = 1; k <= n; ++k) {
    // Wraps within the group, and adding n before taking k off keeps the unsigned value from going
    // below zero. With first = 0, n = 3 and at = 2, the next is (2 + 1) % 3 = 0 and the previous
    // (2 + 3 - 1) % 3 = 1.
    const std::size_t i = first + (previous ? (at - first + n - k) % n : (at - first + k) % n);
    // Static texts never take the focus.
    if (kiv::dialogs::TakesInput(children[i]) &&
        (SendMessage(children[i], WM_GETDLGCODE, 0, 0) & DLGC_STATIC) == 0)
      return children[i];
  }
  return control;
}

UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int maxCount) {
  return static_cast<UINT>(GetWindowText(GetDlgItem(dialog, id), buffer, maxCount));
}

BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text) { return SetWindowText(GetDlgItem(dialog, id), text); }

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND control = GetDlgItem(dialog, id);
  return control != 0 ? SendMessage(control, message, wParam, lParam) : 0;
}

}  // namespace win
