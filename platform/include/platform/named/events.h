// Events, auto-reset or manual-reset; a named one is one object for the whole machine (shared
// memory), so threads of different processes wait for and set the same event. Wait with
// WaitForSingleObject.
#pragma once

#include "platform/base/types.h"

namespace win {

inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;
inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002;

// Named: GetLastError() == ERROR_ALREADY_EXISTS when the event existed; its kind and state
// are then kept. security is ignored (may be null).
HANDLE CreateEvent(const void* security, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE OpenEvent(DWORD access, BOOL inheritHandle, LPCWSTR name);
// An auto-reset event hands a set to exactly one waiting thread (of any process) if there is
// one, so a ResetEvent right after a SetEvent does not take it back from that waiter.
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

}  // namespace win
