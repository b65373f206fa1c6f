// TEMPORARY: wait results and WaitForSingleObject until process.h lands. Delete on merge.
#pragma once
#include "platform/types.h"
namespace win {
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
DWORD WaitForSingleObject(HANDLE h, DWORD ms);
}  // namespace win
