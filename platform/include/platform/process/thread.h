// Threads with Win32 handles: waitable, with an exit code, counted by the clock's auto-advance
// from before they run.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

namespace win {

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);

inline constexpr DWORD STILL_ACTIVE = 259;
inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;

// stackSize 0: the default. CREATE_SUSPENDED is not supported (ERROR_NOT_SUPPORTED): nothing
// in the system resumes a thread. *threadId (if given) receives GetCurrentThreadId() of it.
HANDLE CreateThread(const void* security, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                    void* parameter, DWORD creationFlags, DWORD* threadId);
// STILL_ACTIVE while the thread runs, then the value its function returned.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
// The kernel's thread id (gettid), unique among the machine's running threads.
DWORD GetCurrentThreadId();

}  // namespace win
