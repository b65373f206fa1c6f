/*
 * Shows the notice that the terminal is about to restart and closes by itself after the set time.
 * The two messages are joined into one text, which OnPaint wraps and centres. DailyReset runs it
 * modally, so the restart goes on only after the notice has ended.
 */
#include "bezel/reset_dlg.h"

#include <utility>

#include "platform/controls/dialog.h"
#include "platform/paint/paint.h"

namespace bezel {
namespace {

constexpr win::UINT kNoticeTimer = 1;
constexpr int kMessage1 = 1003;
constexpr int kMessage2 = 1004;

// The two static controls are hidden again in OnInitDialog; the text seen is the one OnPaint
// draws.
void RegisterNoticeTemplate() {
  kiv::dialogs::DialogTemplate dialog;
  dialog.style = win::WS_POPUP | win::WS_VISIBLE | win::WS_BORDER;
  dialog.rect = {40, 80, 200, 240};
  dialog.controls.push_back({u"STATIC", u"Msg1", kMessage1, win::WS_CHILD | win::WS_VISIBLE, 0, {8, 40, 152, 60}});
  dialog.controls.push_back({u"STATIC", u"Msg2", kMessage2, win::WS_CHILD | win::WS_VISIBLE, 0, {8, 70, 152, 90}});
  kiv::dialogs::RegisterTemplate(kNoticeTemplate, dialog);
}

}  // namespace

// As with the guard, the comma expression registers the template before the base class needs it.
CBezelResetDlg::CBezelResetDlg(std::u16string iniFile, kiv::ui::CWnd* parent)
    : CDialog((RegisterNoticeTemplate(), kNoticeTemplate), parent), iniFile_(std::move(iniFile)) {}

win::BOOL CBezelResetDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const NoticeSettings notice = ReadNoticeSettings(iniFile_);
  text_ = notice.message1 + u"\n" + notice.message2;
  // The face of the setting at the height of the dialog's own font.
  win::LOGFONT description{};
  if (const win::HFONT own = GetFont(); own != 0) win::GetObject(own, sizeof description, &description);
  // A height of 0 means that no font description was obtained, so the default height steps in.
  if (description.lfHeight == 0) description.lfHeight = kiv::gdi::kDefaultFontHeight;
  // Cuts a long face name so that the closing null still fits in lfFaceName.
  const std::size_t faceLength = std::min<std::size_t>(notice.fontName.size(), std::size(description.lfFaceName) - 1);
  std::copy_n(notice.fontName.begin(), faceLength, description.lfFaceName);
  description.lfFaceName[faceLength] = u'\0';
  font_.CreateFontIndirect(&description);
  SetWindowPos(win::HWND_TOPMOST, 40, 80, 160, 160, win::SWP_SHOWWINDOW);
  // Left visible, the controls would show their own text over the painted one.
  if (CWnd* first = GetDlgItem(kMessage1)) first->ShowWindow(win::SW_HIDE);
  if (CWnd* second = GetDlgItem(kMessage2)) second->ShowWindow(win::SW_HIDE);
  // Turns seconds into milliseconds, 3 into 3000. The negative case is raised to 0 before the
  // cast, which would make a huge unsigned number of it.
  SetTimer(kNoticeTimer, static_cast<win::UINT>(std::max(notice.waitTime, 0)) * 1000);
  return win::TRUE;
}

void CBezelResetDlg::OnTimer(win::UINT id) {
  if (id != kNoticeTimer) return CDialog::OnTimer(id);
  // Windows timers repeat, so it is stopped at the first tick.
  KillTimer(kNoticeTimer);
  EndDialog(1);
}

void CBezelResetDlg::OnPaint() {
  win::PAINTSTRUCT paint;
  kiv::ui::CDC dc(win::BeginPaint(m_hWnd, &paint));
  win::RECT client;
  GetClientRect(&client);
  dc.SelectObject(font_);
  dc.SetBkMode(win::TRANSPARENT);
  // Measured wrapped in the client width, then drawn centred both ways.
  win::RECT measured{0, 0, client.right, 0};
  // DT_CALCRECT draws nothing and only sets the rectangle to the size needed. The wrapping flags
  // must match those of the real call below, or the height would not fit.
  dc.DrawText(text_, &measured, win::DT_WORDBREAK | win::DT_CENTER | win::DT_CALCRECT);
  // A text 48 high in a client area of 160 starts at 56. A text higher than the window gets a
  // negative top and loses as much above as below.
  const int top = (client.bottom - measured.bottom) / 2;
  win::RECT where{client.left, top, client.right, top + measured.bottom};
  dc.DrawText(text_, &where, win::DT_WORDBREAK | win::DT_CENTER);
  win::EndPaint(m_hWnd, &paint);
}

}  // namespace bezel
