// What the object and control layers keep with a window of this process: the object bound to
// it and the text a control holds itself.
#pragma once

#include <string_view>

#include "platform/base/types.h"

namespace kiv::windows {

// Stores the window's text as DefWindowProc's WM_SETTEXT does, for a window procedure that keeps
// its text itself and shows it to the rest of the system (without a message). False when the
// window is not one of this process.
bool StoreText(win::HWND hwnd, std::u16string_view text);

// Binds an object (e.g. a kiv::ui::CWnd) to the window; null unbinds. False when the window is
// not one of this process.
bool BindObject(win::HWND hwnd, void* object);
// The bound object, or null (also when the window is gone).
void* BoundObject(win::HWND hwnd);

}  // namespace kiv::windows
