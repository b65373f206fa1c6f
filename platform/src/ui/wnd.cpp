#include "platform/ui/wnd.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/paint/paint.h"
#include "platform/windows/timers.h"
#include "platform/windows/window_store.h"

namespace kiv::ui {
namespace {

// Temporary objects of windows no object is bound to; dropped once their windows have gone.
thread_local std::unordered_map<win::HWND, std::unique_ptr<CWnd>> t_temporary;

// The message the thread's innermost Dispatch handles (for Default), kept in that Dispatch's
// frame; nested messages save and restore the pointer. Kept with the thread, not the object, so
// that nothing touches an object after its handler returns (the handler may have deleted it).
struct CurrentMessage {
  win::UINT message = 0;
  win::WPARAM wParam = 0;
  win::LPARAM lParam = 0;
};
constinit thread_local const CurrentMessage* t_current = nullptr;

// Makes its message the thread's current one for as long as it lives.
class CurrentScope {
 public:
  CurrentScope(win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
      : message_{message, wParam, lParam}, saved_(t_current) {
    t_current = &message_;
  }
  ~CurrentScope() { t_current = saved_; }
  CurrentScope(const CurrentScope&) = delete;
  CurrentScope& operator=(const CurrentScope&) = delete;

 private:
  const CurrentMessage message_;
  const CurrentMessage* const saved_;
};

// The object bound to the window, as FromHandlePermanent.
CWnd* BoundTo(win::HWND hwnd) {
  return hwnd != 0 ? static_cast<CWnd*>(windows::BoundObject(hwnd)) : nullptr;
}

win::HWND HwndOf(const CWnd* wnd) { return wnd != nullptr ? wnd->m_hWnd : 0; }

// Where a notification came from: the control that sent it to its parent.
win::HWND NotifyingChild(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  switch (message) {
    case win::WM_COMMAND: return static_cast<win::HWND>(lParam);
    case win::WM_NOTIFY: {
      const auto* header = messages::ParamAs<const win::NMHDR>(lParam);
      return header != nullptr ? header->hwndFrom : 0;
    }
    case win::WM_DRAWITEM: {
      const auto* item = messages::ParamAs<const win::DRAWITEMSTRUCT>(lParam);
      return item != nullptr ? item->hwndItem : 0;
    }
    default: (void)wParam; return 0;
  }
}

// The messages CWnd::CallHandler hands to a handler (WM_COMMAND goes before), and the same as
// bits by number.
constexpr std::array kHandledMessages{
    win::WM_DESTROY,      win::WM_ACTIVATE,         win::WM_SETFOCUS,      win::WM_KILLFOCUS,
    win::WM_PAINT,        win::WM_ERASEBKGND,       win::WM_SETTINGCHANGE, win::WM_DRAWITEM,
    win::WM_NOTIFY,       win::WM_TIMER,            win::WM_CTLCOLOREDIT,  win::WM_CTLCOLORLISTBOX,
    win::WM_CTLCOLORBTN,  win::WM_CTLCOLORDLG,      win::WM_CTLCOLORSCROLLBAR, win::WM_CTLCOLORSTATIC,
};
constexpr win::UINT kHandledLimit = 0x140;
constexpr std::array<std::uint64_t, kHandledLimit / 64> kHandledBits = [] {
  std::array<std::uint64_t, kHandledLimit / 64> bits{};
  for (win::UINT m : kHandledMessages) bits[m / 64] |= std::uint64_t{1} << (m % 64);
  return bits;
}();
static_assert(std::ranges::all_of(kHandledMessages, [](win::UINT m) { return m < kHandledLimit; }));

bool HasHandler(win::UINT message) {
  return message < kHandledLimit && ((kHandledBits[message / 64] >> (message % 64)) & 1u) != 0;
}

bool Reflect(win::HWND self, win::UINT message, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result) {
  const win::HWND child = NotifyingChild(message, wParam, lParam);
  if (child == 0 || child == self) return false;
  CWnd* object = BoundTo(child);
  return object != nullptr && object->OnChildNotify(message, wParam, lParam, result);
}

}  // namespace

struct WndAccess {
  // The procedure of a window bound to an object: the object is its context.
  static win::LRESULT Dispatch(void* w, win::HWND, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return static_cast<CWnd*>(w)->Dispatch(m, wp, lp);
  }
};

CWnd::~CWnd() {
  if (m_hWnd != 0 && !temporary_) {
    // The object is going: its window goes too, with its own procedure back in place.
    const win::HWND hwnd = m_hWnd;
    windows::SetProc(hwnd, superProc_ ? superProc_ : windows::WindowProc(win::DefWindowProc));
    Unbind();
    if (win::IsWindow(hwnd)) win::DestroyWindow(hwnd);
  }
}

CWnd* CWnd::FromHandlePermanent(win::HWND hwnd) {
  return BoundTo(hwnd);
}

CWnd* CWnd::FromHandle(win::HWND hwnd) {
  if (hwnd == 0) return nullptr;
  if (CWnd* permanent = FromHandlePermanent(hwnd)) return permanent;
  std::erase_if(t_temporary, [](const auto& entry) { return !win::IsWindow(entry.first); });
  auto& slot = t_temporary[hwnd];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    slot->m_hWnd = hwnd;
    slot->temporary_ = true;
  }
  return slot.get();
}

win::BOOL CWnd::Create(const char16_t* className, const char16_t* windowName, win::DWORD style,
                       const win::RECT& rect, CWnd* parent, win::UINT id) {
  return CreateEx(0, className, windowName, style, rect, parent, id);
}

win::BOOL CWnd::CreateEx(win::DWORD exStyle, const char16_t* className, const char16_t* windowName, win::DWORD style,
                         const win::RECT& rect, CWnd* parent, win::UINT id) {
  win::HWND hwnd;
  if (className == nullptr) {
    windows::WindowOptions options;
    options.className = u"KivWnd";
    options.title = windowName != nullptr ? windowName : u"";
    options.style = style;
    options.exStyle = exStyle;
    options.parent = HwndOf(parent);
    options.id = static_cast<win::LONG>(id);
    options.bounds = rect;
    hwnd = windows::Create(options);
  } else {
    hwnd = win::CreateWindowEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, HwndOf(parent), id, 0, nullptr);
  }
  if (hwnd == 0) return win::FALSE;
  return SubclassWindow(hwnd);
}

win::BOOL CWnd::SubclassWindow(win::HWND hwnd) {
  if (hwnd == 0 || m_hWnd != 0 || FromHandlePermanent(hwnd) != nullptr) return win::FALSE;
  if (!windows::BindObject(hwnd, this)) return win::FALSE;
  m_hWnd = hwnd;
  PreSubclassWindow();
  superProc_ = windows::SetProc(hwnd, windows::WindowProc(&WndAccess::Dispatch, this));
  superFn_ = superProc_.Plain();
  return win::TRUE;
}

win::BOOL CWnd::SubclassDlgItem(win::UINT id, CWnd* parent) {
  return parent != nullptr ? SubclassWindow(win::GetDlgItem(parent->m_hWnd, static_cast<int>(id))) : win::FALSE;
}

void CWnd::Unbind() {
  // Only while the window is still bound to this object (a gone window has nothing to unbind).
  if (FromHandlePermanent(m_hWnd) == this) windows::BindObject(m_hWnd, nullptr);
  m_hWnd = 0;
}

win::BOOL CWnd::DestroyWindow() {
  if (m_hWnd == 0) return win::FALSE;
  return win::DestroyWindow(m_hWnd);
}

win::LRESULT CWnd::Dispatch(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == win::WM_NCDESTROY) [[unlikely]] return DispatchLast(wParam, lParam);
  const CurrentScope current(message, wParam, lParam);
  return WindowProc(message, wParam, lParam);
}

win::LRESULT CWnd::DispatchLast(win::WPARAM wParam, win::LPARAM lParam) {
  win::LRESULT result;
  {
    const CurrentScope current(win::WM_NCDESTROY, wParam, lParam);
    result = WindowProc(win::WM_NCDESTROY, wParam, lParam);
  }
  // The window is gone: unbind, then let the object go if it wants to (it may delete itself).
  windows::WindowProc super = std::move(superProc_);
  superFn_ = nullptr;
  Unbind();
  PostNcDestroy();
  return result;
}

win::LRESULT CWnd::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // Notifications come most often (two for every typed character): straight to OnCommand. Most
  // other messages have no handler here: they go on after one look at the table, without a
  // frame of this call.
  if (message == win::WM_COMMAND) return CommandOrDefault(wParam, lParam);
  if (HasHandler(message)) return HandlerOrDefault(message, wParam, lParam);
  return DefWindowProc(message, wParam, lParam);
}

win::LRESULT CWnd::CommandOrDefault(win::WPARAM wParam, win::LPARAM lParam) {
  return OnCommand(wParam, lParam) ? 0 : DefWindowProc(win::WM_COMMAND, wParam, lParam);
}

win::LRESULT CWnd::HandlerOrDefault(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  win::LRESULT result = 0;
  if (CallHandler(message, wParam, lParam, &result)) return result;
  return DefWindowProc(message, wParam, lParam);
}

bool CWnd::CallHandler(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result) {
  switch (message) {
    case win::WM_NOTIFY:
      return OnNotify(wParam, lParam, result);
    case win::WM_DRAWITEM:
      *result = win::TRUE;
      return Reflect(m_hWnd, message, wParam, lParam, result);
    case win::WM_CTLCOLOREDIT:
    case win::WM_CTLCOLORLISTBOX:
    case win::WM_CTLCOLORBTN:
    case win::WM_CTLCOLORDLG:
    case win::WM_CTLCOLORSCROLLBAR:
    case win::WM_CTLCOLORSTATIC: {
      CDC dc(static_cast<win::HDC>(wParam));
      *result = static_cast<win::LRESULT>(
          OnCtlColor(&dc, FromHandle(static_cast<win::HWND>(lParam)), message - win::WM_CTLCOLOREDIT + CTLCOLOR_EDIT));
      return true;
    }
    case win::WM_ERASEBKGND: {
      CDC dc(static_cast<win::HDC>(wParam));
      *result = OnEraseBkgnd(&dc);
      return true;
    }
    case win::WM_PAINT: OnPaint(); break;
    case win::WM_TIMER: OnTimer(wParam); break;
    case win::WM_DESTROY: OnDestroy(); break;
    case win::WM_ACTIVATE:
      OnActivate(win::LOWORD(wParam), FromHandle(static_cast<win::HWND>(lParam)), win::HIWORD(wParam));
      break;
    case win::WM_SETTINGCHANGE: OnSettingChange(wParam, messages::ParamAs<const char16_t>(lParam)); break;
    case win::WM_SETFOCUS: OnSetFocus(FromHandle(static_cast<win::HWND>(wParam))); break;
    case win::WM_KILLFOCUS: OnKillFocus(FromHandle(static_cast<win::HWND>(wParam))); break;
    default: return false;
  }
  *result = 0;
  return true;
}

win::LRESULT CWnd::DefWindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (superFn_ != nullptr) return superFn_(m_hWnd, message, wParam, lParam);
  if (superProc_) return superProc_(m_hWnd, message, wParam, lParam);
  return win::DefWindowProc(m_hWnd, message, wParam, lParam);
}

win::LRESULT CWnd::Default() {
  // Outside any message (a handler called directly): WM_NULL.
  static constexpr CurrentMessage kNone{};
  const CurrentMessage& current = t_current != nullptr ? *t_current : kNone;
  return DefWindowProc(current.message, current.wParam, current.lParam);
}

win::BOOL CWnd::PreTranslateMessage(win::MSG*) { return win::FALSE; }

win::BOOL CWnd::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
  win::LRESULT result = 0;
  return Reflect(m_hWnd, win::WM_COMMAND, wParam, lParam, &result) ? win::TRUE : win::FALSE;
}

win::BOOL CWnd::OnNotify(win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result) {
  return Reflect(m_hWnd, win::WM_NOTIFY, wParam, lParam, result) ? win::TRUE : win::FALSE;
}

win::BOOL CWnd::OnChildNotify(win::UINT, win::WPARAM, win::LPARAM, win::LRESULT*) { return win::FALSE; }

void CWnd::OnPaint() { Default(); }
win::BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<win::BOOL>(Default()); }
win::HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, win::UINT) { return static_cast<win::HBRUSH>(Default()); }
void CWnd::OnTimer(win::UINT) { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnActivate(win::UINT, CWnd*, win::BOOL) { Default(); }
void CWnd::OnSettingChange(win::UINT, const char16_t*) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(win::GetDlgItem(m_hWnd, id)); }
CWnd* CWnd::GetParent() const { return FromHandle(win::GetParent(m_hWnd)); }
int CWnd::GetDlgCtrlID() const { return win::GetDlgCtrlID(m_hWnd); }
void CWnd::SetWindowText(std::u16string_view text) { win::SetWindowText(m_hWnd, std::u16string(text).c_str()); }

std::u16string CWnd::GetWindowText() const { return windows::WindowText(m_hWnd); }

win::BOOL CWnd::ShowWindow(int command) { return win::ShowWindow(m_hWnd, command); }
win::BOOL CWnd::EnableWindow(win::BOOL enable) { return win::EnableWindow(m_hWnd, enable); }
win::BOOL CWnd::IsWindowVisible() const { return win::IsWindowVisible(m_hWnd); }
win::BOOL CWnd::IsWindowEnabled() const { return win::IsWindowEnabled(m_hWnd); }

void CWnd::MoveWindow(const win::RECT& rect, win::BOOL repaint) {
  win::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

win::BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, win::UINT flags) {
  return win::SetWindowPos(m_hWnd, HwndOf(insertAfter), x, y, width, height, flags);
}

win::BOOL CWnd::SetWindowPos(win::HWND insertAfter, int x, int y, int width, int height, win::UINT flags) {
  return win::SetWindowPos(m_hWnd, insertAfter, x, y, width, height, flags);
}

void CWnd::GetWindowRect(win::RECT* rect) const { win::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(win::RECT* rect) const { win::GetClientRect(m_hWnd, rect); }

void CWnd::ScreenToClient(win::RECT* rect) const {
  if (rect == nullptr) return;
  win::MapWindowPoints(0, m_hWnd, reinterpret_cast<win::POINT*>(rect), 2);
}

void CWnd::ClientToScreen(win::RECT* rect) const {
  if (rect == nullptr) return;
  win::MapWindowPoints(m_hWnd, 0, reinterpret_cast<win::POINT*>(rect), 2);
}

win::DWORD CWnd::GetStyle() const { return static_cast<win::DWORD>(win::GetWindowLong(m_hWnd, win::GWL_STYLE)); }
win::DWORD CWnd::GetExStyle() const { return static_cast<win::DWORD>(win::GetWindowLong(m_hWnd, win::GWL_EXSTYLE)); }

win::BOOL CWnd::ModifyStyle(win::DWORD remove, win::DWORD add, win::UINT flags) {
  const win::DWORD style = GetStyle();
  const win::DWORD next = (style & ~remove) | add;
  if (next == style) return win::FALSE;
  win::SetWindowLong(m_hWnd, win::GWL_STYLE, static_cast<win::LONG>(next));
  if (flags != 0) win::SetWindowPos(m_hWnd, 0, 0, 0, 0, 0, flags | win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER);
  return win::TRUE;
}

win::BOOL CWnd::ModifyStyleEx(win::DWORD remove, win::DWORD add, win::UINT flags) {
  const win::DWORD style = GetExStyle();
  const win::DWORD next = (style & ~remove) | add;
  if (next == style) return win::FALSE;
  win::SetWindowLong(m_hWnd, win::GWL_EXSTYLE, static_cast<win::LONG>(next));
  if (flags != 0) win::SetWindowPos(m_hWnd, 0, 0, 0, 0, 0, flags | win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER);
  return win::TRUE;
}

void CWnd::SetFont(win::HFONT font, win::BOOL redraw) { SendMessage(win::WM_SETFONT, font, redraw); }
win::HFONT CWnd::GetFont() const { return static_cast<win::HFONT>(win::SendMessage(m_hWnd, win::WM_GETFONT, 0, 0)); }
win::UINT CWnd::SetTimer(win::UINT id, win::UINT elapseMs) { return win::SetTimer(m_hWnd, id, elapseMs, nullptr); }
win::BOOL CWnd::KillTimer(win::UINT id) { return win::KillTimer(m_hWnd, id); }
CWnd* CWnd::SetFocus() { return FromHandle(win::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(win::GetFocus()); }
void CWnd::Invalidate(win::BOOL erase) { win::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::UpdateWindow() { win::UpdateWindow(m_hWnd); }

win::LRESULT CWnd::SendMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return win::SendMessage(m_hWnd, message, wParam, lParam);
}

win::BOOL CWnd::PostMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return win::PostMessage(m_hWnd, message, wParam, lParam);
}

int CWnd::SetWindowRgn(const kiv::canvas::Region* region, win::BOOL redraw) {
  return win::SetWindowRgn(m_hWnd, region, redraw);
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* control, win::BOOL previous) const {
  return FromHandle(win::GetNextDlgTabItem(m_hWnd, HwndOf(control), previous));
}

win::BOOL WalkPreTranslateTree(win::HWND stop, win::MSG* msg) {
  for (win::HWND h = msg->hwnd; h != 0;) {
    // The parent is read first, as the object may end its window.
    const win::HWND parent = win::GetParent(h);
    CWnd* object = static_cast<CWnd*>(windows::BoundObject(h));
    // The dialog's answer is the walk's: its call is the walk's last.
    if (h == stop) return object != nullptr ? object->PreTranslateMessage(msg) : win::FALSE;
    if (object != nullptr && object->PreTranslateMessage(msg)) return win::TRUE;
    h = parent;
  }
  return win::FALSE;
}

}  // namespace kiv::ui
