#include "kivapp/screens/kiv_focus_man.h"

#include "kivapp/numbered_list.h"
#include "platform/controls/dialog.h"
#include "platform/text/text.h"
#include "text_items.h"

namespace kiv::app {

CKivFocusMan::~CKivFocusMan() = default;

int CKivFocusMan::ReadSpec(CKivIni& ini, const char16_t* section) {
  if (!ReadNumberedSection(ini, section, [this](const std::u16string& value) {
        order_.push_back(static_cast<std::uint16_t>(kiv::text::ParseLong(ItemOf(SplitItems(value), 0))));
      }))
    return 1;
  ini.GetValue(u"START", std::uint16_t{0}, start_);
  ini.GetValue(u"LOOP", std::uint16_t{0}, loop_);
  ini.GetValue(u"LASTENTRY", std::uint8_t{0}, lastEntry_);
  ini.GetValue(u"EXIT", std::uint16_t{0}, exit_);
  ini.GetValue(u"PREV", std::uint16_t{0}, prev_);
  ini.GetValue(u"NEXT", std::uint16_t{0}, next_);
  ini.GetValue(u"ENTRY", std::uint16_t{0}, entry_);
  return 1;
}

void CKivFocusMan::SetTabOrder(kiv::ui::CWnd* dialog, win::UINT id) const {
  if (dialog == nullptr) return;
  const win::HWND control = win::GetDlgItem(dialog->m_hWnd, static_cast<int>(id));
  if (control == 0) return;
  win::SetWindowLong(control, win::GWL_STYLE, win::GetWindowLong(control, win::GWL_STYLE) | static_cast<win::LONG>(win::WS_TABSTOP));
  win::SetWindowLong(control, win::GWL_EXSTYLE,
                     win::GetWindowLong(control, win::GWL_EXSTYLE) & ~static_cast<win::LONG>(win::WS_EX_NOACTIVATE));
  win::SetWindowPos(control, win::HWND_BOTTOM, 0, 0, 0, 0, win::SWP_NOSIZE | win::SWP_NOMOVE);
}

void CKivFocusMan::SetTabOrderAll(kiv::ui::CWnd* dialog) const {
  for (std::uint16_t id : order_) SetTabOrder(dialog, id);
}

void CKivFocusMan::SetFocusAt(kiv::ui::CDialog* dialog, int position) const {
  if (dialog == nullptr || position < 0 || position >= static_cast<int>(order_.size())) return;
  const std::uint16_t id = order_[static_cast<std::size_t>(position)];
  if (id == 0) return;
  const win::HWND control = win::GetDlgItem(dialog->m_hWnd, id);
  if (control != 0) dialog->SendMessage(win::WM_NEXTDLGCTL, control, win::TRUE);
}

}  // namespace kiv::app
