// A thread's message queue and loop: the message structure and numbers, GetMessage, PeekMessage
// and DispatchMessage, posts to a thread and quit, pointer parameters, and the idle hooks. Posts
// and sends to windows of any thread or process are in platform/windows/messages.h, timers in
// platform/windows/timers.h, modal loops in platform/windows/modal.h.
//
// Parameters are 32-bit (WPARAM, LPARAM), as the system prints and carries them. A message whose
// parameter is a pointer carries a token from kiv::messages::PointerParam instead; such tokens
// mean nothing in another process, so only integer messages and WM_COPYDATA (whose data is
// copied) cross processes.
#pragma once

#include <functional>

#include "platform/base/types.h"

namespace win {

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};

// WM_COPYDATA's lParam (as a PointerParam token): dwData and a copy of cbData bytes at lpData
// reach the receiver, also in another process.
struct COPYDATASTRUCT {
  DWORD dwData = 0;
  DWORD cbData = 0;
  const void* lpData = nullptr;
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_WININICHANGE = 0x001A;
inline constexpr UINT WM_SETTINGCHANGE = WM_WININICHANGE;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_POWERBROADCAST = 0x0218;
inline constexpr UINT WM_HOTKEY = 0x0312;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr HWND HWND_BROADCAST = 0xFFFF;

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>(v >> 16); }
constexpr DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | static_cast<DWORD>(high) << 16; }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) { return MAKELONG(low, high); }

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;        // do not handle sends to this thread meanwhile
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;  // fail at once when the target is hung
inline constexpr UINT SMTO_NOTIMEOUTIFNOTHUNG = 0x0008;
inline constexpr UINT SMTO_ERRORONEXIT = 0x0020;

// -1 for a window of another thread as filter; 0 when WM_QUIT was taken.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Keys are turned into characters by the window model; here it does nothing.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);

// To a thread of this process.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(INT exitCode);

// What a timer calls instead of posting WM_TIMER to a window (SetTimer in platform/windows/timers.h).
using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT timerId, DWORD timeMs);

}  // namespace win

namespace kiv::messages {

// A pointer carried in a 32-bit message parameter: the token names the pointer for as long as
// this object lives, in this process only.
class PointerParam {
 public:
  explicit PointerParam(const void* pointer);
  ~PointerParam();
  PointerParam(const PointerParam&) = delete;
  PointerParam& operator=(const PointerParam&) = delete;
  win::LPARAM value() const { return static_cast<win::LPARAM>(token_); }

 private:
  win::HANDLE token_;
};

// The pointer a token names; null for an unknown token and while a message of another process
// is being handled (its parameters are plain numbers here).
const void* PointerFromParam(win::LPARAM token);
template <class T>
T* ParamAs(win::LPARAM token) {
  return static_cast<T*>(const_cast<void*>(PointerFromParam(token)));
}

// Whether a message can go to another process: integer messages (WM_USER and above, registered
// messages, and the system messages without pointers) and WM_COPYDATA.
bool CrossesProcesses(win::UINT message);

// The message another process sends a top-level window of ours to show or hide it (wParam the
// ShowWindow command); its thread answers it itself, as ShowWindow would.
inline constexpr win::UINT kShowFromAnotherProcess = 0x03F5;
// Likewise for SetWindowPos: wParam the SWP_ flags (low word) and the insert-after code (high
// word: 0 HWND_TOP, 1 HWND_BOTTOM, 2 HWND_TOPMOST, 3 HWND_NOTOPMOST), lParam MAKELONG(x, y).
inline constexpr win::UINT kMoveFromAnotherProcess = 0x03F6;
// A request that the window paint itself into a picture file of the machine's run directory
// (paint.h, PrintWindow): wParam the asker's process id, lParam its request number.
inline constexpr win::UINT kPrintFromAnotherProcess = 0x03F7;

// Called on this thread whenever GetMessage finds nothing to return and is about to wait; what
// it posts is taken at once, and while it returns true it is called again before any wait. An
// input driver (a script of keys and waits) runs from here, so that it acts exactly when the
// program has handled everything before. Empty: none.
void SetIdleHook(std::function<bool()> hook);

// Called on every thread of the process, after its idle hook, whenever GetMessage is about to
// wait (the display layer shows the windows there); true when it posted something. Null: none.
void SetIdleObserver(bool (*observer)());

}  // namespace kiv::messages
