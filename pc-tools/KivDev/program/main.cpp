/*
 * Shows the status bar for as long as the program holds its named mutex, and ends with 0 at once
 * when it gets none.
 */
#include <string>

#include "common/kiv_window.h"
#include "kivdev/kivdev_dlg.h"
#include "kivzly/kiv_zly.h"

int main() {
  const win::HANDLE mutex = kiv::cmn::GetAppMutex(u"NELVO_KIVDEV_MUTEX");
  if (mutex == 0) return 0;
  std::u16string folder = kiv::kivzly::ProgramFolderText();
  if (!folder.empty()) folder.pop_back();
  {
    // The inner block destroys the bar, and with it the bitmaps and font, before the mutex is
    // given up.
    kiv::kivdev::CKivDevDlg bar(folder);
    bar.DoModal();
  }
  kiv::cmn::EndAppMutex(mutex);
  return 0;
}
