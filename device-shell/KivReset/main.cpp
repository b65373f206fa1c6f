// KivReset: closes the running menu and starts a new one with this program's command line.
#include "platform/process/process.h"
#include "reset_dlg.h"

int main() {
  kiv::reset::RegisterResetTemplate();
  const win::LPWSTR commandLine = win::GetCommandLine();
  // On the terminal a program's command line holds its arguments alone.
  kiv::reset::CKivResetDlg dialog(commandLine != nullptr ? commandLine : u"");
  dialog.DoModal();
  kiv::process::ExitProcess(0);
}
