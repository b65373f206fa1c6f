/*
 * Runs a progress window beside the caller's work, without a modal loop. Start creates it, Update
 * lets waiting timer and paint messages through while the work goes on, and End destroys it. Its
 * labels are hidden and their texts are drawn on the background, so each erase has to draw them
 * again.
 */
#include "kivapp/screens/kiv_msg_dlg.h"

#include "kivapp/terminal_folders.h"
#include "platform/controls/button.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/keys.h"
#include "screens/label_text.h"

namespace kiv::app {
namespace {

std::u16string SendMsgLayout() {
  // The file itself is tested, not its folder: an INI folder without _SendMsg.ini still falls back
  // to the program folder.
  const std::u16string beside = SiblingFile(u"INI", u"_SendMsg.ini");
  return FileExists(beside) ? beside : ProgramFolder() + u"\\_SendMsg.ini";
}

}  // namespace

CKivMsg::CKivMsg(win::UINT templateId, kiv::ui::CWnd* parent) : CKivBaseDlg(templateId, parent) {}

CKivMsg::~CKivMsg() = default;

// Gives 1 only when the window was created and is visible, so a caller can tell whether there is
// progress to show.
int CKivMsg::Start(win::HWND, win::UINT templateId) {
  if (!Create(templateId, nullptr)) return 0;
  return IsWindowVisible() ? 1 : 0;
}

void CKivMsg::Update() {
  // Only what repaints: timer and paint messages. Keys and scans stay queued.
  win::MSG msg;
  // A paint message is looked for only when no timer message waits, and the loop ends when neither
  // is left.
  while (win::PeekMessage(&msg, 0, win::WM_TIMER, win::WM_TIMER, win::PM_REMOVE) ||
         win::PeekMessage(&msg, 0, win::WM_PAINT, win::WM_PAINT, win::PM_REMOVE)) {
    win::DispatchMessage(&msg);
  }
}

void CKivMsg::End() {
  if (m_hWnd != 0) DestroyWindow();
}

win::BOOL CKivMsg::OnInitDialog() {
  if (!ini_.Open(SendMsgLayout().c_str())) {
    EndDialog(0);
    return win::FALSE;
  }
  CKivBaseDlg::OnInitDialog();
  SetWindowText(u"NELVO_KIVSENDMSG");
  ini_.Close();
  HideLabels(ctrls_);
  return win::FALSE;
}

win::BOOL CKivMsg::PreTranslateMessage(win::MSG* msg) {
  if (msg->message == win::WM_KEYDOWN && msg->wParam == win::VK_F1) {
    // A posted command with just an id has a high word of 0, which is BN_CLICKED, so OnCommand
    // treats F1 like a click on Cancel.
    PostMessage(win::WM_COMMAND, win::IDCANCEL, 0);
    return win::TRUE;
  }
  return CKivBaseDlg::PreTranslateMessage(msg);
}

win::BOOL CKivMsg::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
  if (win::LOWORD(wParam) == win::IDCANCEL && win::HIWORD(wParam) == win::BN_CLICKED) {
    EndDialog(win::IDCANCEL);
    return win::TRUE;
  }
  return CKivBaseDlg::OnCommand(wParam, lParam);
}

void CKivMsg::DrawLabelText(kiv::ui::CDC* dc, kiv::ui::CWnd* label) {
  app::DrawLabelText(dc, label, this, ctrls_, colors_);
}

void CKivMsg::PaintBkground(kiv::ui::CDC* dc) {
  // The background goes first; painted later, it would cover the label texts.
  CKivBaseDlg::PaintBkground(dc);
  DrawLabelTexts(dc, this, ctrls_, colors_);
}

win::BOOL CKivMsg::OnEraseBkgnd(kiv::ui::CDC* dc) {
  PaintBkground(dc);
  return win::TRUE;
}

win::HBRUSH CKivMsg::OnCtlColor(kiv::ui::CDC* dc, kiv::ui::CWnd* wnd, win::UINT ctlColor) {
  const win::HBRUSH brush = CKivBaseDlg::OnCtlColor(dc, wnd, ctlColor);
  return ctlColor == kiv::ui::CTLCOLOR_STATIC ? hollowBrush_ : brush;
}

}  // namespace kiv::app
