// Message boxes as windows: a modal dialog (class "#32770", titled with the caption) holding the
// caption line, the text (id 0xFFFF) and one push button per answer (IDOK, IDYES, ...), the
// default one focused. Enter answers with the focused button, Escape with Cancel (or OK when it
// is the only button); a click on a button (BM_CLICK) answers with that button.
#pragma once

#include "platform/windows/msgbox.h"

namespace kiv::controls {

inline constexpr win::UINT kMessageBoxTextId = 0xFFFF;

int ShowMessageBoxWindow(const kiv::windows::MessageBoxRequest& box);

// From now on every message box of the process is such a window, which waits for its answer
// (true), or is answered at once again (false).
void UseMessageBoxWindows(bool on);

}  // namespace kiv::controls
