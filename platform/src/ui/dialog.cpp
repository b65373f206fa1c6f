#include "platform/ui/dialog.h"

#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/windows/modal.h"
#include "platform/windows/msgbox.h"

namespace kiv::ui {

CDialog::CDialog(win::UINT templateId, CWnd* parent) : templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() = default;

std::intptr_t CDialog::DoModal() {
  const win::HWND owner = parent_ != nullptr ? parent_->m_hWnd : 0;
  modal_ = true;
  ended_ = false;
  const win::HWND hwnd = dialogs::CreateDialogFromTemplate(
      dialogs::FindTemplate(templateId_), owner, [this](win::HWND h) { SubclassWindow(h); }, 0);
  if (hwnd == 0) {
    modal_ = false;
    return -1;
  }
  // A modal dialog shows itself once it runs, as the framework's modal loop does.
  if (!ended_ && !win::IsWindowVisible(hwnd)) win::ShowWindow(hwnd, win::SW_SHOW);
  const std::intptr_t result = modal::RunModalLoop(
      hwnd, owner, [hwnd](win::MSG& m) { return WalkPreTranslateTree(hwnd, &m) != win::FALSE; });
  modal_ = false;
  return result;
}

win::BOOL CDialog::Create(win::UINT templateId, CWnd* parent) {
  templateId_ = templateId;
  parent_ = parent;
  const win::HWND hwnd = dialogs::CreateDialogFromTemplate(
      dialogs::FindTemplate(templateId_), parent_ != nullptr ? parent_->m_hWnd : 0,
      [this](win::HWND h) { SubclassWindow(h); }, 0);
  return hwnd != 0 ? win::TRUE : win::FALSE;
}

void CDialog::EndDialog(int result) {
  if (m_hWnd == 0) return;
  ended_ = true;
  win::EndDialog(m_hWnd, result);
  // A modeless dialog has no loop to end: it is hidden.
  if (!modal_) win::ShowWindow(m_hWnd, win::SW_HIDE);
}

win::BOOL CDialog::OnInitDialog() { return win::TRUE; }
void CDialog::OnOK() { EndDialog(win::IDOK); }
void CDialog::OnCancel() { EndDialog(win::IDCANCEL); }

win::BOOL CDialog::PreTranslateMessage(win::MSG* msg) {
  return m_hWnd != 0 && win::IsDialogMessage(m_hWnd, msg) ? win::TRUE : win::FALSE;
}

win::BOOL CDialog::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
  if (CWnd::OnCommand(wParam, lParam)) return win::TRUE;
  if (win::HIWORD(wParam) != win::BN_CLICKED) return win::FALSE;
  switch (win::LOWORD(wParam)) {
    case win::IDOK: OnOK(); return win::TRUE;
    case win::IDCANCEL: OnCancel(); return win::TRUE;
    default: return win::FALSE;
  }
}

win::LRESULT CDialog::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == win::WM_INITDIALOG) return OnInitDialog();
  return CWnd::WindowProc(message, wParam, lParam);
}

void CDialog::NextDlgCtrl() const { win::SendMessage(m_hWnd, win::WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { win::SendMessage(m_hWnd, win::WM_NEXTDLGCTL, 1, 0); }

void CDialog::GotoDlgCtrl(CWnd* control) {
  if (control != nullptr) win::SendMessage(m_hWnd, win::WM_NEXTDLGCTL, control->m_hWnd, win::TRUE);
}

}  // namespace kiv::ui
