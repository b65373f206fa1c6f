// CKivBaseDlg: the dialog every terminal screen is built on. A derived class opens the INI
// reader and calls OnInitDialog, which builds the screen from the reader's sections in one
// pass: fonts, colours and bitmaps, the window's place, shape and background, the controls,
// the focus order and tab order, the pages, the focus frame and the clock timer. Up and Down
// move along the focus order without wrapping; Enter and Escape never end the dialog.
//
// The members are the screens' shared state: derived dialogs read them directly.
#pragma once

#include <cstdint>
#include <vector>

#include "common/kiv_rgn.h"
#include "kivapp/kiv_arg.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/screens/kiv_bitmap_man.h"
#include "kivapp/screens/kiv_color_man.h"
#include "kivapp/screens/kiv_ctrl_frame.h"
#include "kivapp/screens/kiv_ctrl_man.h"
#include "kivapp/screens/kiv_focus_man.h"
#include "kivapp/screens/kiv_font_man.h"
#include "kivapp/screens/kiv_page_man.h"
#include "platform/ui/dialog.h"

namespace kiv::app {

// The timer of the clock fields (CLOCK), and its period.
inline constexpr win::UINT kClockTimer = 3;
inline constexpr win::UINT kClockPeriodMs = 250;

class CKivBaseDlg : public kiv::ui::CDialog {
 public:
  CKivBaseDlg(win::UINT templateId, kiv::ui::CWnd* parent);
  ~CKivBaseDlg() override;

  // Builds the screen; 0: the dialog sets the focus itself.
  win::BOOL OnInitDialog() override;
  win::BOOL PreTranslateMessage(win::MSG* msg) override;

  // The focus to the control as the dialog manager gives it; 0 or an id without a control
  // does nothing.
  void SetCtrlFocus(win::UINT id);
  // The id of the control after id in the tab order; 0 when id has no control or nothing follows.
  win::UINT GetNextCtrlID(win::UINT id) const;
  // The background as OnEraseBkgnd paints it.
  void PaintBkground(kiv::ui::CDC* dc);

  win::BOOL OnEraseBkgnd(kiv::ui::CDC* dc) override;
  win::HBRUSH OnCtlColor(kiv::ui::CDC* dc, kiv::ui::CWnd* wnd, win::UINT ctlColor) override;

  // The window rectangle of DIALOG RECT (empty without a DIALOG section).
  const win::RECT& GetWindowRectSpec() const { return windowRect_; }
  win::COLORREF GetFocusColor() const { return focusColor_; }

 protected:
  CKivIni ini_;
  CKivFontMan fonts_;
  CKivColorMan colors_;
  CKivFocusMan focus_;
  CKivBitmapMan bitmaps_;
  kiv::ui::CBrush* backBrush_ = nullptr;  // not owned
  win::COLORREF backColor_ = 0xFFFFFF;
  CKivCtrlMan ctrls_;
  CKivCtrlFrame frame_;
  CKivArg args_;
  kiv::cmn::CKivRgn region_;
  win::HBRUSH hollowBrush_ = 0;
  std::int32_t backBitmap_ = 0;
  CKivPageMan pages_;
  std::vector<std::uint16_t> clocks_;
  // The control SetCtrlFocus is giving the focus now (0: none): the dialog manager selects the
  // whole text of an edit it gives the focus to.
  win::HWND focusTarget_ = 0;

 private:
  void ReadDialogSection();

  win::RECT windowRect_;
  win::COLORREF focusColor_ = 0x0000FF;
};

}  // namespace kiv::app
