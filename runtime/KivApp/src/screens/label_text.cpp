/*
 * Draws the texts of hidden label controls straight onto the dialog's background. A hidden label
 * still supplies its text, rectangle, font and alignment, so changing the control changes what the
 * next erase draws.
 */
#include "screens/label_text.h"

#include "platform/controls/static.h"

namespace kiv::app {

void HideLabels(const CKivCtrlMan& ctrls) {
  for (const auto& [id, def] : ctrls.GetItems())
    if (def->kind == ctrl_kind::kLabel && def->wnd) def->wnd->ShowWindow(win::SW_HIDE);
}

void DrawLabelText(kiv::ui::CDC* dc, kiv::ui::CWnd* label, kiv::ui::CWnd* dialog, const CKivCtrlMan& ctrls,
                   const CKivColorMan& colors) {
  if (dc == nullptr || label == nullptr || dialog == nullptr || dc->GetCanvas() == nullptr) return;
  const std::u16string text = label->GetWindowText();
  win::RECT rect;
  label->GetWindowRect(&rect);
  dialog->ScreenToClient(&rect);
  const CKivCtrl* def = ctrls.GetAt(static_cast<win::UINT>(label->GetDlgCtrlID()));
  const int number = def != nullptr ? def->textColor : 0;
  // Black when the label names no colour of the list.
  const win::COLORREF colour = number > 0 && number <= colors.GetCount() ? colors.GetColorRef(number - 1) : 0;
  win::UINT align = win::DT_LEFT;
  const win::DWORD style = label->GetStyle();
  if ((style & win::SS_CENTER) != 0) {
    align = win::DT_CENTER;
  } else if ((style & win::SS_RIGHT) != 0) {
    align = win::DT_RIGHT;
  }
  auto& canvas = *dc->GetCanvas();
  const win::HFONT previousFont = canvas.GetCurrentFont();
  if (const win::HFONT font = label->GetFont()) canvas.SelectObject(font);
  const win::COLORREF previousColour = canvas.SetTextColor(colour);
  const int previousMode = canvas.SetBkMode(win::TRANSPARENT);
  win::RECT measured = rect;
  // DT_CALCRECT only measures. The wrapping flags must match those of the real drawing, or the
  // height would be that of other lines.
  const int height = canvas.DrawText(text, &measured, win::DT_CALCRECT | win::DT_WORDBREAK | align);
  win::RECT placed = rect;
  // A text 20 high in a label 60 high starts 20 lower. One 80 high starts 10 above the label's top
  // and overhangs equally at both ends.
  placed.top += (rect.bottom - rect.top - height) / 2;
  canvas.DrawText(text, &placed, win::DT_WORDBREAK | align);
  // The canvas belongs to the caller, so mode, colour and font go back to what they were.
  canvas.SetBkMode(previousMode);
  canvas.SetTextColor(previousColour);
  canvas.SelectObject(previousFont);
}

void DrawLabelTexts(kiv::ui::CDC* dc, kiv::ui::CWnd* dialog, const CKivCtrlMan& ctrls, const CKivColorMan& colors) {
  for (const auto& [id, def] : ctrls.GetItems())
    if (def->kind == ctrl_kind::kLabel && def->wnd) DrawLabelText(dc, def->wnd.get(), dialog, ctrls, colors);
}

}  // namespace kiv::app
