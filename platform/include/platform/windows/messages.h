// Messages to windows of any thread or process of this machine: posts and sends. A window of the
// calling thread is called straight; one of another thread goes through that thread's queue;
// one of another process through that process's listener. The queue, the loop and the message
// numbers are in platform/messages/message_queue.h.
#pragma once

#include "platform/base/types.h"
#include "platform/messages/message_queue.h"

namespace win {

// To a window of any thread or process of this machine, or HWND_BROADCAST (every top-level
// window). WM_COPYDATA cannot be posted (ERROR_MESSAGE_SYNC_ONLY).
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The window's procedure runs on the window's own thread. While the caller waits for another
// thread or process, it still handles messages sent to its own windows, so two threads that
// send to each other do not deadlock.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// 0 with ERROR_TIMEOUT after the time-out (a late reply is dropped) or
// ERROR_INVALID_WINDOW_HANDLE; non-zero with *result set otherwise.
LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                           DWORD* result);

}  // namespace win
