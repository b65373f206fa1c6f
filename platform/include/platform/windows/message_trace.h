// The message log of a thread: what its window procedures get, as they get it.
#pragma once

#include <functional>

#include "platform/base/types.h"

namespace kiv::messages {

// Called on this thread with every message just before a window procedure of this thread gets
// it, however it came (sent, posted and dispatched, or sent by another thread or process): the
// message log of a screen under test. It must not send messages itself. Empty: none.
using MessageTrace = std::function<void(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)>;
void SetMessageTrace(MessageTrace trace);

}  // namespace kiv::messages
