// Waiting for kernel objects (kiv::handles::Waitable): processes, threads, events, mutexes.
#pragma once

#include "platform/base/types.h"

namespace win {

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_ABANDONED_0 = WAIT_ABANDONED;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// WAIT_FAILED with ERROR_INVALID_HANDLE for a handle that is not waitable.
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);

// Any: WAIT_OBJECT_0 + the lowest index signalled. All: the objects are taken one after the
// other within the time-out, not in one step; exact for processes, threads and manual-reset
// events, while an auto-reset event or a mutex taken early stays taken after a time-out.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs);

}  // namespace win
