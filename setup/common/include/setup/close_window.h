// Closing another program's top-level window (the status bar) and waiting for its process, as
// the setup programs do before they clear the files that program holds open.
#pragma once

#include "platform/base/types.h"

namespace kiv::setup {

// Finds the top-level window of the class, posts WM_CLOSE to it and waits up to timeoutMs on
// the platform clock for its process to end. True when it ended, or when there is no window,
// no process behind it or no way to open that process (nothing left to wait for); false on
// time-out.
bool CloseWindowAndWait(win::LPCWSTR className, win::DWORD timeoutMs);

}  // namespace kiv::setup
