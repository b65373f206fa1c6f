#include "platform/controls/progress.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "controls/control_classes.h"
#include "controls/control_support.h"
#include "platform/controls/dialog.h"
#include "platform/drawing/gdi.h"

namespace kiv::controls {
namespace {

struct Progress {
  std::int32_t low = 0;
  std::int32_t high = 100;
  std::int32_t position = 0;

  void Clamp() { position = std::clamp(position, low, std::max(low, high)); }
  // The 16-bit form of the range that PBM_SETRANGE and PBM_SETRANGE32 give back.
  win::LRESULT PackedRange() const {
    return static_cast<win::LRESULT>(win::MAKELONG(static_cast<win::WORD>(low), static_cast<win::WORD>(high)));
  }
};

void Paint(win::HWND hwnd, const Progress& p) {
  ControlPaint paint(hwnd, 0);
  if (!paint.ok()) return;
  auto& c = paint.canvas();
  const win::RECT area = ClientOf(hwnd);
  c.FillRect(area, win::GetSysColorBrush(win::COLOR_BTNFACE));
  Frame(c, area, win::GetSysColor(win::COLOR_GRAYTEXT));
  const std::int64_t span = std::int64_t{p.high} - p.low;
  const int inner = std::max(0, static_cast<int>(area.right - area.left) - 4);
  if (span <= 0 || inner == 0) return;
  const auto filled = static_cast<int>((std::int64_t{p.position} - p.low) * inner / span);
  if (filled > 0) {
    c.FillRect(win::RECT{area.left + 2, area.top + 2, area.left + 2 + filled, area.bottom - 2},
               win::GetSysColorBrush(win::COLOR_HIGHLIGHT));
  }
}

}  // namespace

windows::WindowProc MakeProgressProc() {
  auto state = std::make_shared<Progress>();
  return [state](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
    Progress& p = *state;
    switch (message) {
      case win::PBM_SETRANGE:
      case win::PBM_SETRANGE32: {
        const win::LRESULT previous = p.PackedRange();
        const auto range = static_cast<std::uint32_t>(lParam);
        p.low = message == win::PBM_SETRANGE ? win::LOWORD(range) : static_cast<std::int32_t>(wParam);
        p.high = message == win::PBM_SETRANGE ? win::HIWORD(range) : static_cast<std::int32_t>(lParam);
        p.Clamp();
        return previous;
      }
      case win::PBM_SETPOS:
      case win::PBM_DELTAPOS: {
        const std::int32_t previous = p.position;
        const auto value = static_cast<std::int32_t>(wParam);
        p.position = message == win::PBM_SETPOS ? value : static_cast<std::int32_t>(std::int64_t{previous} + value);
        p.Clamp();
        return static_cast<win::LRESULT>(previous);
      }
      case win::PBM_GETRANGE: return static_cast<win::LRESULT>(wParam != 0 ? p.low : p.high);
      case win::PBM_GETPOS: return static_cast<win::LRESULT>(p.position);
      case win::WM_GETDLGCODE: return win::DLGC_STATIC;
      case win::WM_PAINT: Paint(hwnd, p); return 0;
      default: return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
  };
}

}  // namespace kiv::controls
