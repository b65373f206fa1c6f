/*
 * Builds the language dialog in code, as a popup window with a list and buttons, and runs it in a
 * modal loop. The rows are read once and inserted in order, so a selected list index is also an
 * index into the row vector. The window procedure is a lambda over the locals of
 * RunLanguageDialog, which stay alive until the loop returns. OK passes the selected row to
 * SwitchLanguage, and the dialog closes by itself only after a completed switch.
 */
#include <algorithm>

#include "kivlang/kivlang.h"
#include "platform/controls/button.h"
#include "platform/controls/listview.h"
#include "platform/windows/messages.h"
#include "platform/windows/modal.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/windows.h"

namespace kiv::lang {
namespace {

constexpr int kListControl = 1002;

void AddColumn(win::HWND list, int column, const char16_t* heading, int width) {
  win::LVCOLUMN c;
  c.mask = win::LVCF_TEXT | win::LVCF_WIDTH;
  c.cx = width;
  // pszText is a writable pointer, hence the copy; SendMessage returns after the list has handled
  // the message, so a local is enough.
  std::u16string text = heading;
  c.pszText = text.data();
  win::SendMessage(list, win::LVM_INSERTCOLUMN, static_cast<win::WPARAM>(column), kiv::messages::PointerParam(&c).value());
}

void AddRow(win::HWND list, int index, const LangRow& row) {
  win::LVITEM item;
  item.mask = win::LVIF_TEXT;
  item.iItem = index;
  std::u16string name = row.name, folder = row.folder;
  item.pszText = name.data();
  // The item must exist before its second column can be set, and the list's answer gives the index
  // to set it on.
  const win::LRESULT at = win::SendMessage(list, win::LVM_INSERTITEM, 0, kiv::messages::PointerParam(&item).value());
  item.iSubItem = 1;
  item.pszText = folder.data();
  win::SendMessage(list, win::LVM_SETITEMTEXT, static_cast<win::WPARAM>(at), kiv::messages::PointerParam(&item).value());
}

}  // namespace

std::intptr_t RunLanguageDialog(const std::u16string& programFolder, bool interactive) {
  const LanguageList languages = ReadLanguageRows(programFolder);
  // Declared before the procedure because it captures them by reference; both are still 0 for
  // messages that arrive during creation.
  win::HWND dialog = 0;
  win::HWND list = 0;
  kiv::windows::WindowOptions options;
  options.className = u"#32770";
  options.title = kCaption;
  options.style = win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE;
  options.proc = [&](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
    if (m == win::WM_COMMAND && win::LOWORD(w) == win::IDOK) {
      const auto selected = static_cast<int>(
          win::SendMessage(list, win::LVM_GETNEXTITEM, static_cast<win::WPARAM>(-1), win::LVNI_SELECTED));
      // With nothing selected the list answers -1, which becomes a null row, and SwitchLanguage
      // then asks for a selection.
      const LangRow* row = selected >= 0 && selected < static_cast<int>(languages.rows.size())
                               ? &languages.rows[static_cast<std::size_t>(selected)]
                               : nullptr;
      // Any other outcome leaves the dialog open, so the user can choose again.
      if (SwitchLanguage(programFolder, row, interactive) == Outcome::Switched) win::EndDialog(dialog, win::IDOK);
      return 0;
    }
    // Reduced mode has no CANCEL button and ignores IDCANCEL from elsewhere, such as the Escape
    // key; WM_CLOSE ends the dialog in both modes.
    if ((m == win::WM_COMMAND && win::LOWORD(w) == win::IDCANCEL && interactive) || m == win::WM_CLOSE) {
      win::EndDialog(dialog, win::IDCANCEL);
      return 0;
    }
    return win::DefWindowProc(h, m, w, l);
  };
  dialog = kiv::windows::Create(options);
  if (dialog == 0) return -1;
  win::CreateWindowEx(0, u"STATIC", u"Please select the language", win::WS_CHILD | win::WS_VISIBLE, 8, 8, 200, 16,
                      dialog, 1001, 0, nullptr);
  const int width = 220;
  win::DWORD style = win::WS_CHILD | win::WS_VISIBLE | win::LVS_REPORT | win::LVS_SINGLESEL | win::LVS_SHOWSELALWAYS;
  if (!interactive) style |= win::LVS_NOCOLUMNHEADER;
  list = win::CreateWindowEx(0, u"SysListView32", u"", style, 8, 28, width, 140, dialog, kListControl, 0, nullptr);
  win::SendMessage(list, win::LVM_SETEXTENDEDLISTVIEWSTYLE, win::LVS_EX_FULLROWSELECT, win::LVS_EX_FULLROWSELECT);
  // With width 220 and whole-number division, interactive mode gives 146 and 73; reduced mode
  // gives 220 and 0, which hides the folder.
  int nameWidth = interactive ? 2 * (width / 3) : width;
  int folderWidth = interactive ? width / 3 : 0;
  // These rows have empty names, so the folder column takes the full width in both modes.
  if (languages.folderMode) {
    nameWidth = 0;
    folderWidth = width;
  }
  AddColumn(list, 0, u"Language", nameWidth);
  AddColumn(list, 1, u"LangPath", folderWidth);
  for (std::size_t i = 0; i < languages.rows.size(); ++i) AddRow(list, static_cast<int>(i), languages.rows[i]);
  // The button's control id is IDOK, so a click reaches the procedure as WM_COMMAND with that
  // value.
  win::CreateWindowEx(0, u"BUTTON", u"OK", win::WS_CHILD | win::WS_VISIBLE | win::BS_DEFPUSHBUTTON, 40, 176, 70, 24,
                      dialog, win::IDOK, 0, nullptr);
  if (interactive) {
    win::CreateWindowEx(0, u"BUTTON", u"CANCEL", win::WS_CHILD | win::WS_VISIBLE, 130, 176, 70, 24, dialog,
                        win::IDCANCEL, 0, nullptr);
  }
  return kiv::modal::RunModalLoop(dialog, 0);
}

}  // namespace kiv::lang
