// The colours a control paints with: its parent's answer to WM_CTLCOLOR... (a brush, with text
// and background colours set into the canvas), or the terminal's defaults when the parent
// gives no brush: black on white for edits, black on grey for the rest.
#pragma once

#include "platform/drawing/gdi.h"
#include "platform/paint/paint.h"

namespace kiv::controls {

// The defaults for a WM_CTLCOLOR... message: sets the canvas's colours, returns the brush.
win::HBRUSH DefaultControlColour(win::UINT message, win::HDC dc);

// Asks the control's parent; the defaults when the parent answers with no brush.
win::HBRUSH ControlColour(win::HWND control, win::UINT message, win::HDC dc);

}  // namespace kiv::controls
