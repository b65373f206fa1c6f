// What every control's procedure shares: telling the parent, its font, its client rectangle.
#pragma once

#include <string>

#include "platform/drawing/canvas.h"
#include "platform/paint/paint.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "wintable/window_table.h"

namespace kiv::controls {

// WM_COMMAND to the parent: the control's id and the code, the control as lParam.
inline void NotifyParent(win::HWND control, win::WORD code) {
  const win::HWND parent = win::GetParent(control);
  if (parent == 0) return;
  const int id = win::GetDlgCtrlID(control);
  win::SendMessage(parent, win::WM_COMMAND, win::MAKEWPARAM(static_cast<win::WORD>(id), code),
                   static_cast<win::LPARAM>(control));
}

// The style, as GWL_STYLE reads it.
inline win::DWORD StyleOf(win::HWND hwnd) {
  return static_cast<win::DWORD>(win::GetWindowLong(hwnd, win::GWL_STYLE));
}

inline win::RECT ClientOf(win::HWND hwnd) {
  win::RECT r;
  win::GetClientRect(hwnd, &r);
  return r;
}

// A paint of the control: its canvas (never null: a paint outside the painter draws nowhere)
// with the control's font selected.
class ControlPaint {
 public:
  ControlPaint(win::HWND hwnd, win::HFONT font) : hwnd_(hwnd) {
    dc_ = win::BeginPaint(hwnd, &ps_);
    canvas_ = paint::CanvasOf(dc_);
    if (canvas_ != nullptr && font != 0) canvas_->SelectObject(font);
  }
  ~ControlPaint() { win::EndPaint(hwnd_, &ps_); }
  ControlPaint(const ControlPaint&) = delete;
  ControlPaint& operator=(const ControlPaint&) = delete;

  bool ok() const { return canvas_ != nullptr; }
  kiv::canvas::Canvas& canvas() { return *canvas_; }
  win::HDC dc() const { return dc_; }

 private:
  win::HWND hwnd_;
  win::PAINTSTRUCT ps_;
  win::HDC dc_ = 0;
  kiv::canvas::Canvas* canvas_ = nullptr;
};

// A thin frame inside the rectangle.
inline void Frame(kiv::canvas::Canvas& c, const win::RECT& r, win::COLORREF colour) {
  const win::COLORREF saved = c.GetBkColor();
  auto line = [&](win::RECT piece) {
    c.SetBkColor(colour);
    c.ExtTextOut(0, 0, win::ETO_OPAQUE, &piece, u"");
  };
  line({r.left, r.top, r.right, r.top + 1});
  line({r.left, r.bottom - 1, r.right, r.bottom});
  line({r.left, r.top, r.left + 1, r.bottom});
  line({r.right - 1, r.top, r.right, r.bottom});
  c.SetBkColor(saved);
}

}  // namespace kiv::controls
