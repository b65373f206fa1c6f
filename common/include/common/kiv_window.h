// The common library's single-instance mutex and its window chores: closing another program's
// window and waiting for it to go, and sending a text to another window.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

namespace kiv::cmn {

// The mutex handle when this call created the named mutex; null when it already existed
// (another instance runs) or could not be created.
win::HANDLE GetAppMutex(win::LPCWSTR name);
// Releases and closes the mutex; the close result (non-zero on success).
int EndAppMutex(win::HANDLE mutex);

// Posts WM_CLOSE to the top-level window of that class and title (null matches any), then
// looks up to ten times, intervalMs apart, whether it has gone. 1 when it is gone or was never
// there (or interval is 0: no looking), 0 when it is still there after the tenth look.
int Kiv_PostCloseMessage(win::LPCWSTR className, win::LPCWSTR windowName, win::UINT intervalMs);

// Sends WM_COPYDATA (wParam = sender) with the data value and the text with its terminator.
// The target's answer, or 0xFFFFFFFF when there is no target. A null text is sent as "".
std::int64_t Kiv_SendCopyData(win::HWND target, win::HWND sender, win::DWORD data, win::LPCWSTR text);

}  // namespace kiv::cmn
