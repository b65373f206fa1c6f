// Window and thread timers. WM_TIMER is not queued: it is made when the thread finds its queue
// empty and a timer is due, so a timer never has more than one WM_TIMER pending.
#pragma once

#include "platform/base/types.h"
#include "platform/messages/message_queue.h"  // TIMERPROC

namespace win {

// With a window: the timer of that window and id (replaced if it exists), returns id. Without:
// a thread timer with a new id, returned. Elapse below 10 ms counts as 10 ms. 0 on failure.
UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT id);

}  // namespace win
