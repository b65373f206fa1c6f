#include "kivapp/screens/kiv_base_dlg.h"

#include <utility>

#include "platform/codepage/format.h"
#include "platform/controls/dialog.h"
#include "platform/text/text.h"
#include "platform/windows/keys.h"
#include "screens/coordinates.h"
#include "screens/screen_log.h"
#include "text_items.h"

namespace kiv::app {
namespace {

constexpr win::RECT kDefaultRect{0, 0, 240, 300};

std::int32_t ItemNumber(const std::vector<std::u16string>& items, std::size_t i) {
  return kiv::text::ParseLong(ItemOf(items, i));
}

}  // namespace

CKivBaseDlg::CKivBaseDlg(win::UINT templateId, kiv::ui::CWnd* parent) : CDialog(templateId, parent) {}

CKivBaseDlg::~CKivBaseDlg() = default;

void CKivBaseDlg::ReadDialogSection() {
  std::int32_t back = 1;
  ini_.GetValue(u"BACKCOLOR", std::int32_t{1}, back);
  backBrush_ = colors_.GetBrush(back - 1);
  backColor_ = colors_.GetColorRef(back - 1);
  if (backBrush_ == nullptr) ScreenLog(kiv::text::Format(u"background colour %d does not exist; white is used", back));
  std::int32_t focus = 0;
  ini_.GetValue(u"FOCUSCOLOR", std::int32_t{0}, focus);
  if (focus != 0) focusColor_ = colors_.GetColorRef(focus - 1);
  ini_.GetValue(u"BMP", std::int32_t{0}, backBitmap_);

  std::u16string text;
  const bool hasRect = ini_.GetValue(u"RECT", u"", text) >= 0;
  const std::vector<std::u16string> rect = SplitItems(text);
  const int x = hasRect ? Coordinate(ItemNumber(rect, 0)) : kDefaultRect.left;
  const int y = hasRect ? Coordinate(ItemNumber(rect, 1)) : kDefaultRect.top;
  const int width = hasRect ? Extent(ItemNumber(rect, 2)) : kDefaultRect.right;
  const int height = hasRect ? Extent(ItemNumber(rect, 3)) : kDefaultRect.bottom;

  ini_.GetValue(u"ROUND", u"0,0", text);
  const std::vector<std::u16string> round = SplitItems(text);
  const int cornerWidth = Coordinate(ItemNumber(round, 0));
  const int cornerHeight = Coordinate(ItemNumber(round, 1));
  if (cornerWidth != 0 || cornerHeight != 0) {
    // The shape is made from the client area the window has before it is placed.
    win::RECT client;
    GetClientRect(&client);
    region_.CreateRoundRectRgn(client.left, client.top, client.right, client.bottom, cornerWidth, cornerHeight);
    SetWindowRgn(&region_, win::FALSE);
  }

  win::RECT work;
  win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0);
  windowRect_ = {work.left + x, work.top + y, work.left + x + width, work.top + y + height};
}

win::BOOL CKivBaseDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  hollowBrush_ = win::GetStockObject(win::NULL_BRUSH);
  fonts_.ReadSpec(ini_, u"FONT");
  colors_.ReadSpec(ini_, u"COLOR");
  bitmaps_.ReadSpec(ini_, u"BITMAP");
  if (ini_.MoveSection(u"DIALOG") >= 0) ReadDialogSection();
  ini_.GetValue(u"CLOCK", u"", clocks_);
  ctrls_.SetResources(&colors_, &bitmaps_, &fonts_);
  ctrls_.ReadSpecImgLabel(ini_, u"IMGLABEL", this);
  ctrls_.ReadSpecImgBtn(ini_, u"IMGBTN", this);
  ctrls_.ReadSpecStatic(ini_, u"STATIC", this);
  ctrls_.ReadSpecLabel(ini_, u"LABEL", this);
  ctrls_.ReadSpecEdit(ini_, u"EDIT", this);
  ctrls_.ReadSpecListCtrl(ini_, u"LISTCTRL", this);
  focus_.ReadSpec(ini_, u"FOCUS");
  pages_.ReadSpec(ini_, u"PAGE");
  focus_.SetTabOrderAll(this);
  frame_.Create(this, focusColor_);
  SetWindowPos(win::HWND_TOP, windowRect_.left, windowRect_.top, windowRect_.right - windowRect_.left,
               windowRect_.bottom - windowRect_.top, win::SWP_SHOWWINDOW);
  if (!clocks_.empty()) SetTimer(kClockTimer, kClockPeriodMs);
  return win::FALSE;
}

win::BOOL CKivBaseDlg::PreTranslateMessage(win::MSG* msg) {
  if (msg->message == win::WM_KEYDOWN) {
    const auto id = [msg] { return static_cast<std::uint16_t>(win::GetDlgCtrlID(msg->hwnd)); };
    switch (msg->wParam) {
      case win::VK_UP:
        if (id() != focus_.GetFirstCtrlID()) PrevDlgCtrl();
        return win::TRUE;
      case win::VK_DOWN: {
        if (id() == focus_.GetLastCtrlID()) return win::TRUE;
        // The tab order would wrap round to the start of the focus order: stay.
        const win::HWND next = win::GetNextDlgTabItem(m_hWnd, msg->hwnd, win::FALSE);
        if (next != 0 && win::GetDlgCtrlID(next) == focus_.GetFirstCtrlID()) return win::TRUE;
        NextDlgCtrl();
        return win::TRUE;
      }
      case win::VK_RETURN:
      case win::VK_ESCAPE:
        return win::TRUE;
      default:
        break;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

void CKivBaseDlg::SetCtrlFocus(win::UINT id) {
  if (id == 0) return;
  const win::HWND control = win::GetDlgItem(m_hWnd, static_cast<int>(id));
  if (control == 0) return;
  const CKivCtrlFrame::Move move(frame_);
  const win::HWND outer = std::exchange(focusTarget_, control);
  SendMessage(win::WM_NEXTDLGCTL, control, win::TRUE);
  focusTarget_ = outer;
}

win::UINT CKivBaseDlg::GetNextCtrlID(win::UINT id) const {
  const win::HWND control = win::GetDlgItem(m_hWnd, static_cast<int>(id));
  if (control == 0) return 0;
  const win::HWND next = win::GetNextDlgTabItem(m_hWnd, control, win::FALSE);
  return next != 0 && next != control ? static_cast<win::UINT>(win::GetDlgCtrlID(next)) : 0;
}

void CKivBaseDlg::PaintBkground(kiv::ui::CDC* dc) {
  if (dc == nullptr || dc->GetCanvas() == nullptr) return;
  win::RECT client;
  GetClientRect(&client);
  const win::HBITMAP bitmap = backBitmap_ > 0 ? bitmaps_.GetHBITMAP(backBitmap_ - 1) : 0;
  if (bitmap == 0) {
    dc->FillSolidRect(client, backColor_);
    return;
  }
  win::BITMAP info;
  win::GetObject(bitmap, sizeof(info), &info);
  dc->StretchBlt(client, bitmap, {0, 0, info.bmWidth, info.bmHeight});
}

win::BOOL CKivBaseDlg::OnEraseBkgnd(kiv::ui::CDC* dc) {
  PaintBkground(dc);
  return win::TRUE;
}

win::HBRUSH CKivBaseDlg::OnCtlColor(kiv::ui::CDC* dc, kiv::ui::CWnd* wnd, win::UINT ctlColor) {
  const win::HBRUSH framework = CDialog::OnCtlColor(dc, wnd, ctlColor);
  const win::HBRUSH background = backBrush_ != nullptr ? static_cast<win::HBRUSH>(*backBrush_) : 0;
  if (ctlColor == kiv::ui::CTLCOLOR_DLG) return background != 0 ? background : framework;
  if ((ctlColor != kiv::ui::CTLCOLOR_EDIT && ctlColor != kiv::ui::CTLCOLOR_STATIC) || wnd == nullptr) return framework;
  const win::UINT id = static_cast<win::UINT>(wnd->GetDlgCtrlID());
  std::uint8_t textNumber = 0;
  std::uint8_t backNumber = 0;
  if (const CKivCtrl* def = ctrls_.GetAt(id)) {
    textNumber = def->textColor;
    backNumber = def->backColor;
  } else if (std::uint16_t colours = 0; ctlColor == kiv::ui::CTLCOLOR_STATIC && ctrls_.GetStaticColors(id, colours)) {
    textNumber = static_cast<std::uint8_t>(colours & 0xFF);
    backNumber = static_cast<std::uint8_t>(colours >> 8);
  } else if (ctlColor == kiv::ui::CTLCOLOR_EDIT) {
    return framework;
  }
  const win::COLORREF backColour = backNumber != 0 ? colors_.GetColorRef(backNumber - 1) : 0xFFFFFF;
  win::HBRUSH brush = backNumber != 0 ? colors_.GetHBrush(backNumber - 1) : background;
  const win::COLORREF textColour = textNumber != 0 ? colors_.GetColorRef(textNumber - 1) : 0;
  dc->SetBkColor(backColour);
  dc->SetTextColor(textColour);
  if (ctlColor == kiv::ui::CTLCOLOR_STATIC) dc->SetBkMode(win::TRANSPARENT);
  return brush != 0 ? brush : framework;
}

}  // namespace kiv::app
