#include "kivseek/kiv_seek_app.h"

#include <array>

#include "common/kiv_window.h"
#include "kivapp/kiv_arg.h"
#include "kivapp/screens/kiv_app_dlg.h"
#include "kivseek/kiv_seek_dlg.h"
#include "lzrreadlib/lzrreadlib.h"
#include "pictorlib/pictorlib.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/windows.h"
#include "termsys/termsys.h"

namespace kiv::seek {
namespace {

constexpr char16_t kMutexName[] = u"NELVO_KIVSEEK";

// The imager when it starts (with its settings of the system folder), else the laser reader.
bool PrepareReader() {
  if (IMGInit() == 0) {
    std::array<char16_t, 260> folder{};
    SysGetSystemName(1, folder.data());
    std::u16string system = folder.data();
    if (system.empty()) system = u"\\FlashDisk";
    IMGLoadConfigFile((system + u"\\System Settings\\IMGSet.ini").c_str());
    return true;
  }
  LZRLoadConfigFile();
  LZRSetDefaultSymbology();
  return false;
}

}  // namespace

win::UINT SeekEndMessage() { return win::RegisterWindowMessage(u"NELVO_KIV_SEEK_END"); }

int RunKivSeek(const std::u16string& commandLine) {
  const win::HANDLE mutex = kiv::cmn::GetAppMutex(kMutexName);
  if (mutex == 0) return 0;
  const bool imager = PrepareReader();
  kiv::app::CKivArg args;
  args.SetArgParameter(commandLine.c_str());
  {
    CKivSeekDlg browser(args.GetArg(1));
    browser.DoModal();
  }
  if (imager) IMGDeinit();
  // The screen reopens its files whether or not the browser could show them.
  if (const win::HWND screen = win::FindWindow(nullptr, kiv::app::kAppDlgTitle)) {
    win::PostMessage(screen, SeekEndMessage(), 0, 0);
  }
  kiv::cmn::EndAppMutex(mutex);
  return 0;
}

}  // namespace kiv::seek
