#include <array>

#include "calltrace/stacklog.h"
#include "common/kiv_window.h"
#include "common/lang.h"
#include "common/paths.h"
#include "kivlinks/kivlinks_dlg.h"
#include "kivtrigger/close_with_code.h"
#include "platform/files/pathstr.h"
#include "platform/profile/profile.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/windows.h"

namespace kiv::links {

int RunKivLinkS(const std::u16string& commandLine) {
  g_bStacklog = kiv::calltrace::TraceSwitchFolderExists() ? 1 : 0;
  std::array<char16_t, win::MAX_PATH> folder{};
  kiv::cmn::GetModulePath(folder.data());
  // A relative profile lies in the program folder; a full path stands for itself.
  std::u16string profile = folder.data();
  kiv::cmn::Kiv_PathCombine(profile, commandLine.empty() ? u"KivLinkS.ini" : commandLine.c_str());
  if (win::GetPrivateProfileInt(u"APP", u"EXIT", 0, profile.c_str()) == 1) return 0;
  KivLinkSOptions options = ReadKivLinkSOptions(folder.data(), profile);
  const std::u16string caption = kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(7007);
  const win::HANDLE mutex = kiv::cmn::GetAppMutex((options.title + u"_MUTEX").c_str());
  if (mutex == 0) {
    if (win::FindWindow(nullptr, kiv::trigger::kKivDBTitle) == 0 && commandLine.empty()) {
      win::MessageBox(0, kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(7006).c_str(), caption.c_str(),
                      win::MB_OK | win::MB_ICONWARNING | win::MB_TOPMOST);
    }
    return 0;
  }
  {
    CKivLinkSDlg dialog(std::move(options));
    dialog.DoModal();
  }
  kiv::cmn::EndAppMutex(mutex);
  return 0;
}

}  // namespace kiv::links
