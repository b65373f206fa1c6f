// A process's first idle moment (its first GetMessage that found the queue empty), observable
// from other processes of the machine, as a parent waits for a program it started.
#pragma once

#include <sys/types.h>

#include "platform/base/types.h"

namespace kiv::messages {

// Called by the message loop; only the first call of a process does anything.
void MarkInputIdle();

// WAIT_OBJECT_0 (0) once the process has been idle, WAIT_TIMEOUT, or WAIT_FAILED when the
// process is gone without having become idle.
win::DWORD WaitForInputIdle(pid_t pid, win::DWORD timeoutMs);

}  // namespace kiv::messages

namespace win {
// As kiv::messages::WaitForInputIdle for the process of a process handle.
DWORD WaitForInputIdle(HANDLE process, DWORD timeoutMs);
}  // namespace win
