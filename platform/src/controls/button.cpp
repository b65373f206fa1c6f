/*
 * Runs a push button as a window procedure that keeps its pressed flag and font between messages.
 * Mouse and space-bar presses set the flag; the release clears it and goes through Click, which
 * sends BN_CLICKED to the parent. Painting reads the same flag, and either hands the drawing to
 * the parent through WM_DRAWITEM (owner-drawn) or draws background, frame, text and focus frame
 * here. The style is read from the window at each use, so a BM_SETSTYLE counts from the next
 * message on.
 */
#include "platform/controls/button.h"

#include <memory>

#include "controls/control_classes.h"
#include "controls/control_support.h"
#include "platform/controls/colours.h"
#include "platform/controls/dialog.h"
#include "platform/windows/keys.h"

namespace kiv::controls {
namespace {

struct Button {
  win::HFONT font = 0;
  bool pushed = false;
};

bool OwnerDrawn(win::HWND hwnd) { return (StyleOf(hwnd) & win::BS_TYPEMASK) == win::BS_OWNERDRAW; }

bool Enabled(win::HWND hwnd) { return (StyleOf(hwnd) & win::WS_DISABLED) == 0; }

// The test stands here so that BM_CLICK, and a release after the button was disabled in mid-press,
// send nothing.
void Click(win::HWND hwnd) {
  if (Enabled(hwnd)) NotifyParent(hwnd, win::BN_CLICKED);
}

win::UINT ItemState(win::HWND hwnd, const Button& b) {
  win::UINT state = 0;
  if (b.pushed) state |= win::ODS_SELECTED;
  if (!Enabled(hwnd)) state |= win::ODS_DISABLED;
  if (win::GetFocus() == hwnd) state |= win::ODS_FOCUS;
  return state;
}

void Paint(win::HWND hwnd, const Button& b) {
  ControlPaint p(hwnd, b.font);
  if (!p.ok()) return;
  const win::RECT area = ClientOf(hwnd);
  if (OwnerDrawn(hwnd)) {
    win::DRAWITEMSTRUCT item;
    item.CtlType = win::ODT_BUTTON;
    item.CtlID = static_cast<win::UINT>(win::GetDlgCtrlID(hwnd));
    item.itemAction = win::ODA_DRAWENTIRE;
    item.itemState = ItemState(hwnd, b);
    item.hwndItem = hwnd;
    item.hDC = p.dc();
    item.rcItem = area;
    // Both item and param are locals: SendMessage returns after the parent has drawn, so they
    // outlive their use.
    messages::PointerParam param(&item);
    if (const win::HWND parent = win::GetParent(hwnd)) win::SendMessage(parent, win::WM_DRAWITEM, item.CtlID, param.value());
    return;
  }
  auto& c = p.canvas();
  c.FillRect(area, ControlColour(hwnd, win::WM_CTLCOLORBTN, p.dc()));
  Frame(c, area, b.pushed ? win::RGB(0, 0, 0) : win::RGB(128, 128, 128));
  const win::DWORD style = StyleOf(hwnd);
  win::UINT align = win::DT_CENTER;
  // BS_CENTER is the BS_LEFT and BS_RIGHT bits together, so it serves as the mask; with both bits
  // or neither set the text stays centred.
  if ((style & win::BS_CENTER) == win::BS_LEFT) align = win::DT_LEFT;
  if ((style & win::BS_CENTER) == win::BS_RIGHT) align = win::DT_RIGHT;
  c.SetBkMode(win::TRANSPARENT);
  c.SetTextColor(win::GetSysColor(Enabled(hwnd) ? win::COLOR_BTNTEXT : win::COLOR_GRAYTEXT));
  const std::u16string text = windows::WindowText(hwnd);
  const win::RECT inner{area.left + 2, area.top + 1, area.right - 2, area.bottom - 1};
  c.DrawText(text, inner, align | win::DT_SINGLELINE | win::DT_VCENTER | win::DT_NOPREFIX);
  if (win::GetFocus() == hwnd) Frame(c, {area.left + 2, area.top + 2, area.right - 2, area.bottom - 2}, win::RGB(0, 0, 0));
}

}  // namespace

windows::WindowProc MakeButtonProc() {
  auto state = std::make_shared<Button>();
  return [state](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
    Button& b = *state;
    switch (message) {
      case win::WM_SETFONT: b.font = static_cast<win::HFONT>(wParam); return 0;
      case win::WM_GETFONT: return static_cast<win::LRESULT>(b.font);
      case win::WM_GETDLGCODE:
        return win::DLGC_BUTTON |
               ((StyleOf(hwnd) & win::BS_TYPEMASK) == win::BS_DEFPUSHBUTTON ? win::DLGC_DEFPUSHBUTTON
                                                                             : win::DLGC_UNDEFPUSHBUTTON);
      case win::WM_KEYDOWN:
        if (wParam == win::VK_SPACE) b.pushed = true;
        return 0;
      case win::WM_KEYUP:
        if (wParam == win::VK_SPACE && b.pushed) {
          // Cleared before Click, because the parent's handler runs inside it and may ask for
          // BM_GETSTATE.
          b.pushed = false;
          Click(hwnd);
        }
        return 0;
      case win::WM_LBUTTONDOWN:
        if (Enabled(hwnd)) {
          b.pushed = true;
          win::SetFocus(hwnd);
        }
        return 0;
      case win::WM_LBUTTONUP:
        if (b.pushed) {
          b.pushed = false;
          Click(hwnd);
        }
        return 0;
      // Losing the focus cancels a press: the release that follows finds the flag clear and does
      // not click.
      case win::WM_KILLFOCUS: b.pushed = false; return 0;
      case win::BM_CLICK: Click(hwnd); return 0;
      case win::BM_GETSTATE:
        return static_cast<win::LRESULT>((b.pushed ? win::BST_PUSHED : 0) | (win::GetFocus() == hwnd ? win::BST_FOCUS : 0));
      case win::BM_SETSTATE: b.pushed = wParam != 0; return 0;
      case win::BM_SETSTYLE: {
        const win::DWORD style = StyleOf(hwnd);
        // Replaces the low 16 bits, the button's own styles, and keeps the window styles above
        // them: 0x50010000 with wParam 0x000B gives 0x5001000B.
        win::SetWindowLong(hwnd, win::GWL_STYLE, static_cast<win::LONG>((style & ~0xFFFFu) | (wParam & 0xFFFFu)));
        return 0;
      }
      case win::WM_PAINT: Paint(hwnd, b); return 0;
      default: return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
  };
}

}  // namespace kiv::controls
