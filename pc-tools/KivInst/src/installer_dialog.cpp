/*
 * Describes the installer's dialog and writes a transfer's state into its controls. The template
 * gives the controls the numbers by which the other functions address them, so these need nothing
 * but the window handle and keep no state of their own. ResetProgress builds on ClearFileProgress
 * and clears the percent text as well.
 */
#include "kivinst/installer_dialog.h"

#include "platform/controls/button.h"
#include "platform/controls/progress.h"
#include "platform/controls/static.h"
#include "platform/files/pathstr.h"

namespace kiv::inst {

kiv::dialogs::DialogTemplate InstallerDialogTemplate() {
  // 214 x 65 dialog units of a 9-point face: 321 x 114 pixels.
  kiv::dialogs::DialogTemplate dialog;
  dialog.style = win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE;
  dialog.title = u"Device Initial Setup";
  // Left, top, right and bottom: 421 - 100 = 321 pixels wide and 214 - 100 = 114 high.
  dialog.rect = win::RECT{100, 100, 421, 214};
  // SS_NOPREFIX shows an ampersand in a file name as it is, instead of underlining the next
  // letter.
  const auto text = [](int id, win::DWORD align, win::RECT rect) {
    return kiv::dialogs::ControlTemplate{u"STATIC", u"", static_cast<win::UINT>(id),
                                         win::WS_CHILD | win::WS_VISIBLE | win::SS_NOPREFIX | align, 0, rect};
  };
  dialog.controls = {
      text(kStatusLine, win::SS_LEFT, {10, 8, 311, 24}),
      text(kFileName, win::SS_CENTER, {10, 28, 311, 44}),
      {win::PROGRESS_CLASS, u"", kProgressBar, win::WS_CHILD | win::WS_VISIBLE, 0, {10, 48, 311, 62}},
      text(kPercent, win::SS_CENTER, {10, 66, 311, 82}),
      {u"BUTTON", u"CANCEL", kCancelButton, win::WS_CHILD | win::WS_TABSTOP | win::BS_PUSHBUTTON, 0, {120, 84, 201, 106}},
  };
  return dialog;
}

void ShowFileProgress(win::HWND dialog, const std::u16string& file, std::uint32_t done, std::uint32_t total,
                      const std::u16string& percent) {
  // The range goes first, because the bar limits a position to the range it has at that moment.
  win::SendDlgItemMessage(dialog, kProgressBar, win::PBM_SETRANGE32, 0, static_cast<win::LPARAM>(total));
  win::SendDlgItemMessage(dialog, kProgressBar, win::PBM_SETPOS, static_cast<win::WPARAM>(done), 0);
  win::SetDlgItemText(dialog, kFileName, std::u16string(kiv::path::FindFileName(file)).c_str());
  win::SetDlgItemText(dialog, kPercent, percent.c_str());
}

void ClearFileProgress(win::HWND dialog) {
  // The range of the last transfer stays; 0 is its lower end, so the bar is empty whatever the
  // total was.
  win::SendDlgItemMessage(dialog, kProgressBar, win::PBM_SETPOS, 0, 0);
  win::SetDlgItemText(dialog, kFileName, u"");
}

void ResetProgress(win::HWND dialog, const std::u16string& status) {
  ClearFileProgress(dialog);
  win::SetDlgItemText(dialog, kPercent, u"");
  win::SetDlgItemText(dialog, kStatusLine, status.c_str());
}

}  // namespace kiv::inst
