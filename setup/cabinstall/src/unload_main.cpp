// Unload ("\Windows\Unload.exe"): uninstalls the application whose name is the whole command
// line. It is started by programs, not by a person, so it shows nothing: the setup library is
// called without a parent window. Exit code 0 when the application was uninstalled, else 1.
#include <string>

#include "platform/process/process.h"
#include "setup/cabinstall.h"

int main() {
  const std::u16string name = win::GetCommandLine();
  return kiv::setup::UninstallApplication(name, 0) ? 0 : 1;
}
