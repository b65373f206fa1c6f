// Dialogs: windows built from a template (the dialog box and its controls), whose procedure
// falls back on the dialog manager (DefDlgProc): WM_NEXTDLGCTL moves the focus along the tab
// order (the siblings' z-order, WS_TABSTOP, visible and enabled), the background is filled with
// the dialog's WM_CTLCOLORDLG brush, and IsDialogMessage gives the keyboard its dialog meaning
// (Tab, Enter for the focused or default button, Escape for IDCANCEL).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace win {

inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_SETFOREGROUND = 0x0200;

inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;

inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// The dialog manager's procedure, behind a dialog's own.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Dialog keyboard handling of one message for the dialog; TRUE when it was the dialog's (then
// it has been handled or dispatched).
BOOL IsDialogMessage(HWND dialog, MSG* msg);
// The next (or previous) control after control in the tab order, wrapping round; control 0
// starts from the first. 0 when no control takes the focus.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int maxCount);
BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace win

namespace kiv::dialogs {

struct ControlTemplate {
  std::u16string className;  // "EDIT", "STATIC", "BUTTON", "SysListView32" or a registered class
  std::u16string text;
  win::UINT id = 0;
  win::DWORD style = win::WS_CHILD | win::WS_VISIBLE;
  win::DWORD exStyle = 0;
  win::RECT rect;  // dialog client pixels
};

struct DialogTemplate {
  // A program may name a class registered as a copy of the dialog class (DefDlgProc as its
  // procedure), so that other programs find its window by that class.
  std::u16string className = u"#32770";
  win::DWORD style = win::WS_POPUP;
  win::DWORD exStyle = 0;
  std::u16string title;
  win::RECT rect;  // screen pixels
  std::vector<ControlTemplate> controls;
};

// A program's dialog templates by id (its resources). An id without a template gives an empty
// dialog the size of the screen, hidden until shown.
void RegisterTemplate(win::UINT id, DialogTemplate dialog);
DialogTemplate FindTemplate(win::UINT id);

// The dialog window, with the dialog manager as its procedure; attach runs at once (to
// subclass it before any message of its own arrives); then its controls are created in
// template order, WM_INITDIALOG is sent (wParam: the first control of the tab order) and, when
// it answers non-zero, that control gets the focus. A template with WS_VISIBLE is shown last.
// 0 when the window cannot be made.
win::HWND CreateDialogFromTemplate(const DialogTemplate& dialog, win::HWND owner,
                                   const std::function<void(win::HWND)>& attach, win::LPARAM initParam);

}  // namespace kiv::dialogs
