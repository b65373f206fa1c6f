// Window hooks of a thread. Only the computer-based-training hook (WH_CBT) on the calling
// thread is kept, and the window layer calls it only as a top-level window of the thread is
// about to become active (HCBT_ACTIVATE, wParam the window, lParam 0): a window of this layer
// becomes active when it is created visible or shown, unless it has WS_EX_NOACTIVATE.
// The newest hook is called first; it passes the call on with CallNextHookEx.
#pragma once

#include "platform/base/types.h"

namespace win {

using HHOOK = std::uint32_t;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

inline constexpr int WH_CBT = 5;
inline constexpr int HCBT_ACTIVATE = 5;

// Null (ERROR_INVALID_PARAMETER) for another kind of hook, another thread or no procedure.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// The next hook's answer, 0 after the last one.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

}  // namespace win

namespace kiv::windows {

// Calls the calling thread's CBT hooks; 0 when it has none.
win::LRESULT CallCbtHooks(int code, win::WPARAM wParam, win::LPARAM lParam);

}  // namespace kiv::windows
