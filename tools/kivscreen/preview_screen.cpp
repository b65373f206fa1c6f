#include "preview_screen.h"

#include "platform/controls/button.h"
#include "platform/controls/edit.h"

namespace kiv::screendriver {
namespace {

// Not a template of this program: the screen starts as an empty dialog the size of the screen.
constexpr win::UINT kScreenTemplateId = 100;

}  // namespace

PreviewScreen::PreviewScreen(std::u16string iniPath)
    : CKivBaseDlg(kScreenTemplateId, nullptr), iniPath_(std::move(iniPath)) {}

win::BOOL PreviewScreen::OnInitDialog() {
  if (!ini_.Open(iniPath_.c_str())) {
    EndDialog(-1);
    return win::FALSE;
  }
  CKivBaseDlg::OnInitDialog();
  ini_.Close();
  SetCtrlFocus(focus_.GetStartFocus());
  return win::FALSE;
}

win::BOOL PreviewScreen::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
  const win::UINT id = win::LOWORD(wParam);
  const win::UINT code = win::HIWORD(wParam);
  auto* control = kiv::ui::CWnd::FromHandle(static_cast<win::HWND>(lParam));
  if (code == win::EN_SETFOCUS && control != nullptr) {
    pages_.MovePageCtrl(*this, static_cast<std::uint16_t>(id));
    frame_.On(control, this, 0);
    return win::TRUE;
  }
  if (code == win::EN_KILLFOCUS) {
    frame_.Off();
    return win::TRUE;
  }
  if (code == win::BN_CLICKED && id != 0) {
    if (id == focus_.GetNextID()) {
      frame_.Off();
      pages_.MovePageNext(*this);
      return win::TRUE;
    }
    if (id == focus_.GetPrevID()) {
      frame_.Off();
      pages_.MovePagePrev(*this);
      return win::TRUE;
    }
    if (id == focus_.GetExitID()) {
      EndDialog(0);
      return win::TRUE;
    }
  }
  return CKivBaseDlg::OnCommand(wParam, lParam);
}

bool PreviewScreen::ShowPage(int page) {
  if (page == pages_.GetCurrentPage()) return true;
  frame_.Off();
  return pages_.MovePage(*this, page) != nullptr;
}

}  // namespace kiv::screendriver
