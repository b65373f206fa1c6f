// KivProc: starts argument 1 (a program, or a document to open) behind a wait window.
#include "kivapp/kiv_arg.h"
#include "platform/process/process.h"
#include "proc_dlg.h"

int main() {
  kiv::proc::RegisterProcTemplates();
  kiv::app::CKivArg args;
  const win::LPWSTR commandLine = win::GetCommandLine();
  args.SetArgParameter(commandLine != nullptr ? commandLine : u"");
  kiv::proc::CKivProcDlg dialog(args.GetArg(1), args.GetArg(2));
  dialog.DoModal();
  // The start status is the program's exit code: 0 started, else why it could not start.
  kiv::process::ExitProcess(dialog.StartStatus());
}
