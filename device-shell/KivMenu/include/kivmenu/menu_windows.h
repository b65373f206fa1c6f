// The menu program's two small windows: the login dialog shown before the main page (it checks
// no name or password: it only makes the user confirm), and the send window that shows the
// texts of a data send while it runs.
#pragma once

#include "kivapp/screens/kiv_base_dlg.h"
#include "kivapp/screens/kiv_msg_dlg.h"

namespace kiv::menu {

inline constexpr win::UINT kSendHeadingId = 1020;
inline constexpr win::UINT kSendTextId = 1025;
inline constexpr win::UINT kSendWindowEndCommand = 2016;

class CKivLoginDlg : public kiv::app::CKivBaseDlg {
 public:
  CKivLoginDlg();
  win::BOOL OnInitDialog() override;
  win::BOOL PreTranslateMessage(win::MSG* msg) override;
  win::BOOL OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
  win::BOOL OnEraseBkgnd(kiv::ui::CDC* dc) override;
};

// The send window: the message window of the runtime with one more command (2016 ends a modal
// run with 0).
class CKivMenuSendDlg : public kiv::app::CKivMsg {
 public:
  CKivMenuSendDlg();
  int Start();
  // Lets the window repaint while the send works on the same thread. Only paint and timer
  // messages run; keys and reads meant for the menu are dropped, so that nothing the user does
  // meanwhile starts an item or writes data in the middle of a send.
  void PumpMessages();
  void SetText(win::UINT id, const std::u16string& text);
  std::u16string GetText(win::UINT id);
  win::BOOL OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
};

}  // namespace kiv::menu
