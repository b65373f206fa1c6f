#include "kivmenu/menu_windows.h"

#include "kivapp/kiv_scan.h"
#include "kivapp/terminal_folders.h"
#include "platform/drawing/canvas.h"
#include "platform/drawing/region.h"
#include "platform/controls/button.h"
#include "platform/ui/gdi_objects.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/keys.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "kivmenu/menu_dlg.h"

namespace kiv::menu {
namespace {

constexpr win::UINT kLoginConfirmA = 1;
constexpr win::UINT kLoginConfirmB = 1024;
constexpr win::UINT kLoginBandId = 1020;
constexpr win::COLORREF kLoginFrame = win::RGB(10, 36, 106);

std::u16string LayoutPath(const char16_t* name) {
  const std::u16string beside = kiv::app::SiblingFile(u"INI", name);
  return kiv::app::FileExists(beside) ? beside : kiv::app::ProgramFolder() + u"\\" + name;
}

}  // namespace

CKivLoginDlg::CKivLoginDlg() : CKivBaseDlg(kLoginTemplateId, nullptr) {}

win::BOOL CKivLoginDlg::OnInitDialog() {
  const std::u16string layout = LayoutPath(u"_Login.ini");
  const bool opened = ini_.Open(layout.c_str()) == 1;
  CKivBaseDlg::OnInitDialog();
  if (!opened) {
    EndDialog(0);
    return win::TRUE;
  }
  focus_.SetFocusAt(this, 0);
  ini_.Close();
  return win::FALSE;
}

win::BOOL CKivLoginDlg::PreTranslateMessage(win::MSG* msg) {
  if (msg->message == win::WM_KEYDOWN) {
    if (msg->wParam == win::VK_RETURN) {
      const int focused = win::GetDlgCtrlID(win::GetFocus());
      if (focused == static_cast<int>(kLoginConfirmA) || focused == static_cast<int>(kLoginConfirmB))
        EndDialog(1);
      else
        PostMessage(win::WM_NEXTDLGCTL, 0, 0);
      return win::TRUE;
    }
    if (msg->wParam == win::VK_F1) PostMessage(win::WM_COMMAND, win::IDCANCEL, 0);
    if (msg->wParam == win::VK_F4) PostMessage(win::WM_COMMAND, win::IDOK, 0);
  }
  return CKivBaseDlg::PreTranslateMessage(msg);
}

win::BOOL CKivLoginDlg::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
  if (win::HIWORD(wParam) == win::BN_CLICKED) {
    if (win::LOWORD(wParam) == win::IDOK) EndDialog(1);
    if (win::LOWORD(wParam) == win::IDCANCEL) EndDialog(2);
  }
  return CKivBaseDlg::OnCommand(wParam, lParam);
}

win::BOOL CKivLoginDlg::OnEraseBkgnd(kiv::ui::CDC* dc) {
  kiv::canvas::Canvas* canvas = dc->GetCanvas();
  if (canvas == nullptr) return win::TRUE;
  win::RECT client{};
  GetClientRect(&client);
  // A rounded frame 6 pixels wide (centred on the deflated rectangle) around the background.
  const win::RECT frame{client.left + 2, client.top + 2, client.right - 2, client.bottom - 3};
  kiv::canvas::Region outer;
  outer.CreateRoundRectRgn(frame.left - 3, frame.top - 3, frame.right + 3, frame.bottom + 3, 22 + 6, 22 + 6);
  kiv::canvas::Region inner;
  inner.CreateRoundRectRgn(frame.left + 3, frame.top + 3, frame.right - 3, frame.bottom - 3, 22 - 6, 22 - 6);
  kiv::ui::CBrush frameBrush(kLoginFrame);
  canvas->SelectClipRgn(&outer);
  canvas->FillRect(client, frameBrush);
  canvas->SelectClipRgn(&inner);
  canvas->FillRect(client, backBrush_ != nullptr ? static_cast<win::HBRUSH>(*backBrush_) : frameBrush);
  canvas->SelectClipRgn(nullptr);
  if (kiv::ui::CWnd* band = GetDlgItem(kLoginBandId); band != nullptr) {
    win::RECT size{};
    band->GetClientRect(&size);
    canvas->FillRect(size, frameBrush);
  }
  return win::TRUE;
}

CKivMenuSendDlg::CKivMenuSendDlg() : CKivMsg(kSendTemplateId, nullptr) {}

int CKivMenuSendDlg::Start() { return CKivMsg::Start(0, kSendTemplateId); }

void CKivMenuSendDlg::PumpMessages() {
  win::MSG msg;
  // Keys and reads are dropped: the user cannot start anything while the send runs.
  while (win::PeekMessage(&msg, 0, win::WM_KEYDOWN, win::WM_SYSKEYUP, win::PM_REMOVE)) {
  }
  while (win::PeekMessage(&msg, 0, kiv::app::WM_LZR_SCANNING, kiv::app::WM_LZR_SCANNING, win::PM_REMOVE)) {
  }
  if (m_hWnd != 0) {
    while (win::PeekMessage(&msg, m_hWnd, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
  }
  Update();
}

void CKivMenuSendDlg::SetText(win::UINT id, const std::u16string& text) {
  if (kiv::ui::CWnd* control = GetDlgItem(id); control != nullptr) control->SetWindowText(text);
  Invalidate();
  UpdateWindow();
}

std::u16string CKivMenuSendDlg::GetText(win::UINT id) {
  kiv::ui::CWnd* control = GetDlgItem(id);
  return control != nullptr ? control->GetWindowText() : std::u16string();
}

win::BOOL CKivMenuSendDlg::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
  if (win::LOWORD(wParam) == kSendWindowEndCommand) {
    EndDialog(0);
    return win::TRUE;
  }
  return CKivMsg::OnCommand(wParam, lParam);
}

}  // namespace kiv::menu
