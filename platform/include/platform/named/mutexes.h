// Mutexes: recursive per thread; a named one is one object for the whole machine (a flock in
// the run directory), so a process that dies releases it. Wait with WaitForSingleObject.
#pragma once

#include "platform/base/types.h"

namespace win {

inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;

// Named: GetLastError() == ERROR_ALREADY_EXISTS when some process already held the mutex; the
// initial ownership is then not taken. security is ignored (may be null).
HANDLE CreateMutex(const void* security, BOOL initialOwner, LPCWSTR name);
// Null with ERROR_FILE_NOT_FOUND when no process holds a mutex of that name.
HANDLE OpenMutex(DWORD access, BOOL inheritHandle, LPCWSTR name);
// ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE mutex);

}  // namespace win
