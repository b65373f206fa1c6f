/*
 * Finds the background brush for a control by asking its parent with the control's colour message,
 * and falls back to the system colours when the parent gives none.
 */
#include "platform/controls/colours.h"

#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace kiv::controls {

win::HBRUSH DefaultControlColour(win::UINT message, win::HDC dc) {
  const int back = message == win::WM_CTLCOLOREDIT || message == win::WM_CTLCOLORLISTBOX ? win::COLOR_WINDOW
                                                                                         : win::COLOR_BTNFACE;
  if (auto* canvas = paint::CanvasOf(dc)) {
    canvas->SetTextColor(win::GetSysColor(win::COLOR_WINDOWTEXT));
    canvas->SetBkColor(win::GetSysColor(back));
  }
  return win::GetSysColorBrush(back);
}

win::HBRUSH ControlColour(win::HWND control, win::UINT message, win::HDC dc) {
  const win::HWND parent = win::GetParent(control);
  if (parent != 0) {
    const auto brush = static_cast<win::HBRUSH>(win::SendMessage(parent, message, dc, static_cast<win::LPARAM>(control)));
    // An answer that names no brush, such as 0 from a parent that ignores the message, falls
    // through to the default.
    if (gdi::BrushOf(brush)) return brush;
  }
  return DefaultControlColour(message, dc);
}

}  // namespace kiv::controls
