// Bezel: the terminal's status bar program. No command line; one instance per terminal.
#include <array>

#include "bezel/bezel_dlg.h"
#include "common/kiv_window.h"
#include "common/paths.h"
#include "platform/process/process.h"

int main() {
  if (!bezel::RegisterBarClass()) kiv::process::ExitProcess(0);
  const win::HANDLE mutex = kiv::cmn::GetAppMutex(bezel::kBarTitle);
  if (mutex == 0) kiv::process::ExitProcess(0);
  std::array<char16_t, win::MAX_PATH + 1> folder{};
  kiv::cmn::GetModulePath(folder.data());
  {
    bezel::CBezelDlg bar(folder.data());
    bar.DoModal();
  }
  kiv::cmn::EndAppMutex(mutex);
  kiv::process::ExitProcess(0);
}
