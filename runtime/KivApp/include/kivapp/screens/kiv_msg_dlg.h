// CKivMsg: the modeless window that shows a progress or status text while a longer operation
// runs (layout _SendMsg.ini): Start, then Update after each change, then End.
#pragma once

#include <string>

#include "kivapp/screens/kiv_base_dlg.h"

namespace kiv::app {

class CKivMsg : public CKivBaseDlg {
 public:
  CKivMsg(win::UINT templateId, kiv::ui::CWnd* parent);
  ~CKivMsg() override;

  // 1 when the window was created (without parent) and shown, else 0.
  int Start(win::HWND unused, win::UINT templateId);
  // Lets the window repaint: only timer and paint messages of the thread are handled, so that
  // keys and scans wait until the operation is over and cannot start another meanwhile.
  void Update();
  void End();

  void DrawLabelText(kiv::ui::CDC* dc, kiv::ui::CWnd* label);
  void PaintBkground(kiv::ui::CDC* dc);

  win::BOOL OnInitDialog() override;
  win::BOOL PreTranslateMessage(win::MSG* msg) override;
  win::BOOL OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
  win::BOOL OnEraseBkgnd(kiv::ui::CDC* dc) override;
  win::HBRUSH OnCtlColor(kiv::ui::CDC* dc, kiv::ui::CWnd* wnd, win::UINT ctlColor) override;

  std::u16string m_text;  // kept for the caller; not read here
};

}  // namespace kiv::app
