// The screens' window classes: a C++ object bound to a window (CWnd), as the system's screens
// are written. A bound object sees every message of its window first (WindowProc), which calls
// the handler of that message (OnPaint, OnCtlColor, ...), and whatever it leaves goes to the
// window's own procedure (its class's, Default). Notifications a control sends its parent
// (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM) are offered back to the control's own object first
// (OnChildNotify), so that a control class can handle what it reports.
#pragma once

#include <string>

#include "platform/base/types.h"
#include "platform/controls/notify.h"
#include "platform/ui/gdi_objects.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace kiv::ui {

inline constexpr win::UINT CTLCOLOR_EDIT = 1;
inline constexpr win::UINT CTLCOLOR_LISTBOX = 2;
inline constexpr win::UINT CTLCOLOR_BTN = 3;
inline constexpr win::UINT CTLCOLOR_DLG = 4;
inline constexpr win::UINT CTLCOLOR_SCROLLBAR = 5;
inline constexpr win::UINT CTLCOLOR_STATIC = 6;

class CWnd {
 public:
  CWnd() = default;
  // Destroys a window still bound to the object.
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  win::HWND GetSafeHwnd() const { return m_hWnd; }

  // The object bound to the window, or a temporary one that lives until its window goes.
  static CWnd* FromHandle(win::HWND hwnd);
  // The object bound to the window; null when none is.
  static CWnd* FromHandlePermanent(win::HWND hwnd);

  // A window of the class (null: a plain window that paints nothing itself), bound to this
  // object. The rectangle is in the parent's client pixels.
  win::BOOL Create(const char16_t* className, const char16_t* windowName, win::DWORD style,
                           const win::RECT& rect, CWnd* parent, win::UINT id);
  win::BOOL CreateEx(win::DWORD exStyle, const char16_t* className, const char16_t* windowName,
                             win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id);
  // Binds an existing window: PreSubclassWindow, then every message comes here first.
  win::BOOL SubclassWindow(win::HWND hwnd);
  win::BOOL SubclassDlgItem(win::UINT id, CWnd* parent);
  virtual win::BOOL DestroyWindow();

  // Every message of the window; the default dispatches to the handlers below and leaves the
  // rest to DefWindowProc.
  virtual win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  // The window's own procedure (the one it had before it was bound).
  virtual win::LRESULT DefWindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  // The message being handled, to the window's own procedure.
  win::LRESULT Default();

  // Called for a message before it is dispatched, from the window it is for up to the
  // dialog; true consumes it.
  virtual win::BOOL PreTranslateMessage(win::MSG* msg);
  virtual win::BOOL OnCommand(win::WPARAM wParam, win::LPARAM lParam);
  virtual win::BOOL OnNotify(win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result);
  // A notification this window sent its parent, offered back; true when handled.
  virtual win::BOOL OnChildNotify(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result);
  virtual void PreSubclassWindow() {}
  // After the window's last message; the object may delete itself here.
  virtual void PostNcDestroy() {}

  // Message handlers; each leaves its message to the window's own procedure unless overridden.
  virtual void OnPaint();
  virtual win::BOOL OnEraseBkgnd(CDC* dc);
  virtual win::HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, win::UINT ctlColor);
  virtual void OnTimer(win::UINT id);
  virtual void OnDestroy();
  virtual void OnActivate(win::UINT state, CWnd* other, win::BOOL minimized);
  virtual void OnSettingChange(win::UINT flags, const char16_t* section);
  virtual void OnSetFocus(CWnd* old);
  virtual void OnKillFocus(CWnd* next);

  // The window's calls, on the bound window.
  CWnd* GetDlgItem(int id) const;
  CWnd* GetParent() const;
  int GetDlgCtrlID() const;
  void SetWindowText(std::u16string_view text);
  std::u16string GetWindowText() const;
  win::BOOL ShowWindow(int command);
  win::BOOL EnableWindow(win::BOOL enable = win::TRUE);
  win::BOOL IsWindowVisible() const;
  win::BOOL IsWindowEnabled() const;
  void MoveWindow(const win::RECT& rect, win::BOOL repaint = win::TRUE);
  win::BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, win::UINT flags);
  win::BOOL SetWindowPos(win::HWND insertAfter, int x, int y, int width, int height, win::UINT flags);
  void GetWindowRect(win::RECT* rect) const;
  void GetClientRect(win::RECT* rect) const;
  void ScreenToClient(win::RECT* rect) const;
  void ClientToScreen(win::RECT* rect) const;
  win::DWORD GetStyle() const;
  win::DWORD GetExStyle() const;
  win::BOOL ModifyStyle(win::DWORD remove, win::DWORD add, win::UINT flags = 0);
  win::BOOL ModifyStyleEx(win::DWORD remove, win::DWORD add, win::UINT flags = 0);
  void SetFont(win::HFONT font, win::BOOL redraw = win::TRUE);
  win::HFONT GetFont() const;
  win::UINT SetTimer(win::UINT id, win::UINT elapseMs);
  win::BOOL KillTimer(win::UINT id);
  CWnd* SetFocus();
  static CWnd* GetFocus();
  void Invalidate(win::BOOL erase = win::TRUE);
  void UpdateWindow();
  win::LRESULT SendMessage(win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0);
  win::BOOL PostMessage(win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0);
  int SetWindowRgn(const kiv::canvas::Region* region, win::BOOL redraw);
  CWnd* GetNextDlgTabItem(CWnd* control, win::BOOL previous = win::FALSE) const;

  win::HWND m_hWnd = 0;

 private:
  friend struct WndAccess;
  win::LRESULT Dispatch(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  // The window's last message: unbinds, then PostNcDestroy.
  win::LRESULT DispatchLast(win::WPARAM wParam, win::LPARAM lParam);
  // WindowProc's roads for WM_COMMAND and for a message with a handler below; out of line.
  [[gnu::noinline]] win::LRESULT CommandOrDefault(win::WPARAM wParam, win::LPARAM lParam);
  [[gnu::noinline]] win::LRESULT HandlerOrDefault(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  // The handlers WindowProc calls; true when the message was one of theirs.
  bool CallHandler(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result);
  void Unbind();

  windows::WindowProc superProc_;
  // superProc_ when it is a plain procedure (a class's), called without the std::function.
  win::WNDPROC superFn_ = nullptr;
  bool temporary_ = false;
};

// Offers msg to PreTranslateMessage of every bound window from msg's window up to stop (the
// dialog), stop included; nonzero when one consumed it.
win::BOOL WalkPreTranslateTree(win::HWND stop, win::MSG* msg);

}  // namespace kiv::ui
