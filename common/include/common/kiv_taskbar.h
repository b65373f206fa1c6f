// The terminal's task-bar settings: two registry values of the local machine and the
// settings-changed message that makes the task bar (class "HHTaskBar") read them again.
#pragma once

#include "platform/base/types.h"

namespace kiv::cmn {

// Marks a task-bar value that is to stay as it is.
inline constexpr win::DWORD kTaskbarUnchanged = 0xFFFFFFFF;

// 1 with *value set from the auto-hide value (left as it was when the value is absent); 0 when
// the key cannot be opened.
int Taskbar_GetAutoHide(win::DWORD* value);
// Write the value and return the previous one (0 when there was none); kTaskbarUnchanged
// writes nothing and is returned, as on a key that cannot be opened.
win::DWORD Taskbar_SetAutoHide(win::DWORD value);
win::DWORD Taskbar_SetOnTop(win::DWORD value);
// Sends the task bar WM_WININICHANGE (wParam 0, lParam 5000) if it exists.
void Taskbar_Update();
// Auto-hide on, on-top off; the previous values go to the outputs (for Taskbar_Reset).
void Taskbar_Hide(win::DWORD* previousAutoHide, win::DWORD* previousOnTop);
void Taskbar_Reset(win::DWORD autoHide, win::DWORD onTop);

}  // namespace kiv::cmn
