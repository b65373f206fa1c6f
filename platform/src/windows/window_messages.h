// Posts to a window of any thread or process, as the key driver makes them.
#pragma once

#include <span>

#include "platform/messages/message_queue.h"

namespace kiv::windows {

// Posts messages to one window in their order (keys typed in one go), stamped with one time:
// under one lock of its queue when it is a window of this process. False when it is no window.
bool PostToWindow(win::HWND hwnd, std::span<win::MSG> messages);

}  // namespace kiv::windows
