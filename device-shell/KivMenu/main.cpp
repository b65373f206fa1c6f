// KivMenu: the terminal's shell.
#include "kivmenu/menu_dlg.h"
#include "platform/process/process.h"

int main() {
  kiv::menu::CKivMenuApp app;
  const win::LPWSTR commandLine = win::GetCommandLine();
  kiv::process::ExitProcess(static_cast<std::uint32_t>(app.InitInstance(commandLine != nullptr ? commandLine : u"")));
}
