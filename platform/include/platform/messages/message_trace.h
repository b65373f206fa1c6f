// The message log of a thread: the messages it receives, in the order it receives them.
#pragma once

#include <functional>

#include "platform/base/types.h"

namespace kiv::messages {

// Called on this thread with every message it receives, in order: a posted message (or a timer's
// WM_TIMER) when GetMessage or PeekMessage with PM_REMOVE hands it out, dispatched or not (a
// dialog's key handling takes keys without dispatching them); a sent message (from this thread,
// another thread or another process) just before the window procedure gets it. The message log
// of a screen under test. It must not send or post messages itself. Empty: none.
using MessageTrace = std::function<void(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)>;
void SetMessageTrace(MessageTrace trace);

}  // namespace kiv::messages
