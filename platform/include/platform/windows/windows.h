// Windows: classes, creation and destruction, parent/child and owner, ids, texts, styles,
// enabled/visible, focus, and finding windows of any process of the machine.
//
// Windows belong to the thread that made them; their procedures run on that thread. Handles
// are unique on the machine, so a handle found by FindWindow names the window in its own
// process. Of another process's windows only the top-level ones are visible here (class, title,
// thread, process, visibility); messages reach any of its windows.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/wintable/window_proc.h"

namespace win {

using ATOM = WORD;
using LONG_PTR = std::intptr_t;
using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
using WNDENUMPROC = BOOL (*)(HWND hwnd, LPARAM lParam);

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;

inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

inline constexpr int GWL_HWNDPARENT = -8;
inline constexpr int GWL_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_USERDATA = -21;
inline constexpr int GWLP_USERDATA = -21;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

inline constexpr HWND HWND_TOP = 0;
inline constexpr HWND HWND_BOTTOM = 1;
inline constexpr HWND HWND_TOPMOST = 0xFFFFFFFFu;
inline constexpr HWND HWND_NOTOPMOST = 0xFFFFFFFEu;

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

inline constexpr UINT GW_HWNDFIRST = 0;
inline constexpr UINT GW_HWNDLAST = 1;
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GW_CHILD = 5;

inline constexpr UINT SPI_GETWORKAREA = 0x0030;
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

struct WNDCLASS {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;  // bytes of GetWindowLong/SetWindowLong storage at index 0, 4, ...
  HINSTANCE hInstance = 0;
  HANDLE hIcon = 0;
  HANDLE hCursor = 0;
  HANDLE hbrBackground = 0;
  LPCWSTR lpszMenuName = nullptr;
  LPCWSTR lpszClassName = nullptr;
};

// WM_CREATE's lParam (as a PointerParam token).
struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance = 0;
  UINT id = 0;
  HWND hwndParent = 0;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  LONG style = 0;
  LPCWSTR lpszName = nullptr;
  LPCWSTR lpszClass = nullptr;
  DWORD dwExStyle = 0;
};

// Class names are case-insensitive. ERROR_CLASS_ALREADY_EXISTS for a second registration.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCWSTR className, HINSTANCE instance);

// id is the child's control id (the hMenu argument of Windows). A parent without WS_CHILD
// makes an owned top-level window. WM_CREATE returning -1 fails the creation.
HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, UINT id, HINSTANCE instance, void* param);
inline HWND CreateWindow(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                         HWND parent, UINT id, HINSTANCE instance, void* param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, id, instance, param);
}
// Only on the window's own thread. Owned windows and children go first; WM_DESTROY then
// WM_NCDESTROY reach each.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// WM_CLOSE destroys the window; WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH keep its text.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

int GetWindowText(HWND hwnd, LPWSTR buffer, int maxCount);
int GetWindowTextLength(HWND hwnd);
BOOL SetWindowText(HWND hwnd, LPCWSTR text);
int GetClassName(HWND hwnd, LPWSTR buffer, int maxCount);

HWND GetParent(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);

// Returns non-zero when the window was disabled before. Disabling the focus window (or its
// parent) takes the focus away.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
// Returns non-zero when the window was visible before. A top-level window of another process
// is shown or hidden by its own thread (which must look at its messages within five seconds).
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsWindowVisible(HWND hwnd);

// The calling thread's focus; only windows of the calling thread take it.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

// Top-level windows of every process of the machine, the most recently created or brought to
// the foreground first. A null class or title matches any; names match without regard to case.
HWND FindWindow(LPCWSTR className, LPCWSTR windowName);
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);

// Geometry is kept, not drawn: MoveWindow sends WM_MOVE (the client area's new origin) and
// WM_SIZE (its new size) when they change. The client area is the whole window, except in a
// top-level window with a caption and a system menu (WS_CAPTION | WS_SYSMENU), which has a
// frame (kiv::windows::FrameOf).
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// GetWindowRect is in screen coordinates, as on Windows; also for another process's top-level
// window (as it last published it).
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);

// Position, size and z-order among the siblings (the children of one parent, or the top-level
// windows), and showing or hiding, as the SWP_ flags select. Children are ordered from the top:
// a new child goes to the bottom, so creation order is the first z-order (and tab order).
// Another process's top-level window is moved and ordered by its own thread (as ShowWindow
// does), but keeps its size there: without SWP_NOSIZE that fails with ERROR_NOT_SUPPORTED.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// GW_CHILD: the top child; GW_HWNDNEXT/PREV: the sibling below/above; GW_HWNDFIRST/LAST: the
// top/bottom sibling; GW_OWNER. Windows of this process only.
HWND GetWindow(HWND hwnd, UINT command);
BOOL IsChild(HWND parent, HWND hwnd);
// Converts points between the client coordinates of two windows (0: the screen).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL ClientToScreen(HWND hwnd, POINT* point);

// The terminal's screen is 240 × 320 pixels, all of it work area.
BOOL SystemParametersInfo(UINT action, UINT param, void* out, UINT winIni);
int GetSystemMetrics(int index);

// One foreground window per machine, set only by SetForegroundWindow.
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);

}  // namespace win

namespace kiv::windows {

// The window procedure as the window table keeps it.
using WindowProc = kiv::wintable::WindowProc;

struct WindowOptions {
  std::u16string className;  // a label only: no registered class needed
  std::u16string title;
  win::DWORD style = 0;
  win::DWORD exStyle = 0;
  win::HWND parent = 0;
  win::LONG id = 0;
  WindowProc proc;  // DefWindowProc when empty
  int extraBytes = 0;
  win::RECT bounds;  // position and size in the parent's client coordinates
};

win::HWND Create(const WindowOptions& options);

// Replaces the window's procedure (subclassing); returns the previous one.
WindowProc SetProc(win::HWND hwnd, WindowProc proc);

// This process's top-level windows, nearest the top first (without asking other processes).
std::vector<win::HWND> OwnTopLevel();
// A window's children, nearest the top first, as GW_CHILD and GW_HWNDNEXT walk them, read in
// one step; empty for a window that is not one of this process.
std::vector<win::HWND> ChildrenOf(win::HWND parent);
// Whether the window's children, nearest the top first, begin with these (read in place).
bool ChildrenBeginWith(win::HWND parent, std::span<const win::HWND> first);
// The window's rectangle in the client area of `to`, as GetWindowRect and then to's
// ScreenToClient give it; a child of the calling thread in its parent's client area is read in
// one step (a focus frame asks this on every move). False for a window that is not one.
bool WindowRectIn(win::HWND hwnd, win::HWND to, win::RECT* rect);

// One SetWindowPos of a batch (plain data, as a batch's array holds them).
struct WindowPos {
  win::HWND hwnd;
  win::HWND insertAfter;
  int x, y, width, height;
  win::UINT flags;
};
// SetWindowPos for each in turn, as a DeferWindowPos batch places them: child windows of the
// calling thread change in one step, and then each is told what changed (WM_MOVE, WM_SIZE) in
// the batch's order. False when a window could not be placed.
bool SetWindowPositions(std::span<const WindowPos> batch);
// The window's whole text, as GetWindowText reads it.
std::u16string WindowText(win::HWND hwnd);

// How long ShowWindow and SetWindowPos wait for a window of another process to answer their
// request (kiv::messages::kShowFromAnotherProcess, kMoveFromAnotherProcess).
inline constexpr win::UINT kShowFromAnotherProcessTimeoutMs = 5000;
// Sets what answers kiv::messages::kPrintFromAnotherProcess on the window's thread (the painting layer).
void SetPrintRequestHandler(std::function<win::LRESULT(win::HWND, win::WPARAM, win::LPARAM)> handler);

// The frame of a window: how far its client area lies inside its window rectangle. Only a
// top-level window with WS_CAPTION | WS_SYSMENU has one: on the classic frame (systems before
// 6.2) a 3-pixel border and an 18-pixel caption bar; on the newer frame a border of 8 pixels
// (7 of them invisible) and a 23-pixel caption bar.
struct FrameInsets {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int captionHeight = 0;  // the caption bar, inside the top inset
  int invisible = 0;      // of the left, right and bottom borders: nothing is drawn there
};
FrameInsets FrameFor(win::DWORD style, bool topLevel);
// The frame of a window of this process or a top-level window of another (none when unknown).
FrameInsets FrameOf(win::HWND hwnd);

// A window class whose every window gets a procedure of its own from makeProc (the controls
// keep their state in it). Registered once per process; false when the name is taken.
bool RegisterClassFactory(std::u16string_view className, std::function<WindowProc()> makeProc);

}  // namespace kiv::windows
