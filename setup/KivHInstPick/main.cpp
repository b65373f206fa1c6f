// KivHInstPick: starts the build of the terminal installer that suits this terminal from the
// staging folder, without waiting. Exit code 1 when the installer was started, else 0.
#include <string>

#include "installer_choice.h"
#include "platform/base/handles.h"
#include "platform/process/process.h"

int main() {
  std::u16string path = u"\\Temp\\KivSetup\\";
  path += kiv::setup::InstallerFor(kiv::setup::ReadPlatformName());
  win::STARTUPINFOW startup{};
  win::PROCESS_INFORMATION process{};
  if (!win::CreateProcess(path.c_str(), nullptr, nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return 0;
  }
  win::CloseHandle(process.hThread);
  win::CloseHandle(process.hProcess);
  return 1;
}
