#include "kivlink_app.h"

#include <array>

#include "calltrace/stacklog.h"
#include "common/kiv_window.h"
#include "common/lang.h"
#include "common/paths.h"
#include "kivlink/kivlink_dlg.h"
#include "kivtrigger/close_with_code.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/windows.h"

namespace kiv::link {

CKivLinkApp::CKivLinkApp() { g_bStacklog = kiv::calltrace::TraceSwitchFolderExists() ? 1 : 0; }

void CKivLinkApp::InitInstance(std::u16string commandLine) {
  if (g_bStacklog) log_class_start(u"KivLink", __LINE__, this, u"CKivLinkApp::InitInstance", u"%s", commandLine.c_str());
  const std::u16string caption = kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(7007);
  const win::HANDLE mutex = kiv::cmn::GetAppMutex(u"NELVO_KIVLINK_MUTEX");
  if (mutex == 0) {
    const bool server = win::FindWindow(nullptr, kiv::trigger::kKivDBTitle) != 0;
    const int message = server && !commandLine.empty() ? 7005 : !server && commandLine.empty() ? 7006 : 0;
    if (message != 0) {
      win::MessageBox(0, kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(message).c_str(), caption.c_str(),
                      win::MB_OK | win::MB_ICONWARNING | win::MB_TOPMOST | win::MB_SYSTEMMODAL);
    }
    if (g_bStacklog) log_end(u"KivLink", __LINE__, u"%s", u"FALSE");
    return;
  }
  if (commandLine.size() >= 2 && commandLine.front() == u'"' && commandLine.back() == u'"')
    commandLine = commandLine.substr(1, commandLine.size() - 2);
  std::array<char16_t, win::MAX_PATH> folder{};
  kiv::cmn::GetModulePath(folder.data());
  {
    CKivLinkDlg dialog(folder.data(), commandLine);
    exitCode_ = static_cast<std::uint32_t>(dialog.DoModal());
  }
  kiv::cmn::EndAppMutex(mutex);
  if (g_bStacklog) log_end(u"KivLink", __LINE__, u"%s", u"FALSE");
}

}  // namespace kiv::link
