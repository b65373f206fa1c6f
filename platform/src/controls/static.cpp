#include "platform/controls/static.h"

#include <memory>

#include "controls/control_classes.h"
#include "controls/control_support.h"
#include "platform/controls/colours.h"
#include "platform/controls/dialog.h"

namespace kiv::controls {
namespace {

struct Static {
  win::HFONT font = 0;
};

win::UINT TextFormat(win::DWORD style) {
  win::UINT format = win::DT_NOPREFIX;
  switch (style & win::SS_TYPEMASK) {
    case win::SS_CENTER: format |= win::DT_CENTER | win::DT_WORDBREAK; break;
    case win::SS_RIGHT: format |= win::DT_RIGHT | win::DT_WORDBREAK; break;
    case win::SS_SIMPLE: format |= win::DT_SINGLELINE; break;
    case win::SS_LEFTNOWORDWRAP: break;
    default: format |= win::DT_WORDBREAK; break;
  }
  if ((style & win::SS_CENTERIMAGE) != 0) format = (format & ~win::DT_WORDBREAK) | win::DT_SINGLELINE | win::DT_VCENTER;
  return format;
}

void Paint(win::HWND hwnd, const Static& s) {
  ControlPaint p(hwnd, s.font);
  if (!p.ok()) return;
  auto& c = p.canvas();
  const win::HBRUSH brush = ControlColour(hwnd, win::WM_CTLCOLORSTATIC, p.dc());
  const win::RECT area = ClientOf(hwnd);
  c.FillRect(area, brush);
  const win::DWORD style = StyleOf(hwnd);
  if ((style & win::WS_DISABLED) != 0) c.SetTextColor(win::GetSysColor(win::COLOR_GRAYTEXT));
  c.DrawText(windows::WindowText(hwnd), area, TextFormat(style));
}

}  // namespace

windows::WindowProc MakeStaticProc() {
  auto state = std::make_shared<Static>();
  return [state](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
    switch (message) {
      case win::WM_SETFONT: state->font = static_cast<win::HFONT>(wParam); return 0;
      case win::WM_GETFONT: return static_cast<win::LRESULT>(state->font);
      case win::WM_GETDLGCODE: return win::DLGC_STATIC;
      case win::WM_PAINT: Paint(hwnd, *state); return 0;
      default: return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
  };
}

}  // namespace kiv::controls
