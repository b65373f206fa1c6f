// What another process asks of a window through its thread: to be shown or hidden, moved, or
// painted into a picture. These run on the window's own thread, as the window's own calls would.
#pragma once

#include <optional>

#include "platform/base/types.h"

namespace kiv::windows {

// The answer to such a request; nothing for any other message.
std::optional<win::LRESULT> AnswerForeignRequest(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                                 win::LPARAM lParam);

}  // namespace kiv::windows
