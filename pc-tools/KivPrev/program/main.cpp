#include <array>
#include <string>

#include "calltrace/stacklog.h"
#include "common/paths.h"
#include "kivprev/kivprev_dlg.h"
#include "platform/process/module.h"

int main() {
  g_bStacklog = kiv::calltrace::TraceSwitchFolderExists() ? 1 : 0;
  std::array<char16_t, win::MAX_PATH + 1> folder{};
  kiv::cmn::GetModulePath(folder.data());
  // The settings file is the program's own path with its extension replaced by ".ini".
  std::array<char16_t, win::MAX_PATH + 1> ini{};
  win::GetModuleFileName(0, ini.data(), static_cast<win::DWORD>(ini.size()));
  if (kiv::cmn::Kiv_PathRenameExtension(ini.data(), u".ini") == 0) {
    std::u16string withIni = std::u16string(ini.data()) + u".ini";  // a program without an extension
    return kiv::kivprev::RunKivPrev(folder.data(), withIni);
  }
  return kiv::kivprev::RunKivPrev(folder.data(), ini.data());
}
