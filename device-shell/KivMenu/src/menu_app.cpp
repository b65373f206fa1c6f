#include <cstdio>

#include "common/exec.h"
#include "common/kiv_window.h"
#include "common/profile_reader.h"
#include "kivapp/kiv_scan.h"
#include "kivapp/terminal_folders.h"
#include "kivmenu/menu_dlg.h"
#include "kivmenu/menu_shell.h"
#include "platform/clock/clock.h"
#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/machine/machine.h"
#include "platform/process/process.h"
#include "platform/windows/windows.h"

namespace kiv::menu {
namespace {

constexpr win::DWORD kWelcomeWaitMs = 180000;
constexpr int kWarningPolls = 180;
constexpr int kBarTries = 10;

bool ProcessEndedWithin(win::DWORD processId, win::DWORD timeoutMs) {
  const win::HANDLE process = win::OpenProcess(win::PROCESS_QUERY_LIMITED_INFORMATION, win::FALSE, processId);
  if (process == 0) return true;  // nothing to wait for
  const win::DWORD wait = win::WaitForSingleObject(process, timeoutMs);
  win::CloseHandle(process);
  return wait == win::WAIT_OBJECT_0;
}

std::u16string WarningTitle(const std::u16string& formIni) {
  char16_t title[16] = {};
  kiv::cmn::GetPrivateProfileString(u"MENU", u"WARNING_TITLE", title, 16, u"", formIni.c_str());
  if (title[0] != 0) return title;
  return kiv::machine::Current().langId == 0x0411 ? u"警告" : u"Warning";
}

}  // namespace

std::u16string CKivMenuApp::FormIniPath() {
  const std::u16string beside = kiv::app::SiblingFile(u"INI", u"_MenuFrm.ini");
  return kiv::app::FileExists(beside) ? beside : kiv::app::ProgramFolder() + u"\\_MenuFrm.ini";
}

int CKivMenuApp::InitInstance(std::u16string_view commandLine) {
  const std::u16string formIni = kiv::app::SiblingFile(u"INI", u"_MenuFrm.ini");
  RestartMessage();
  DeviceStatusMessage();
  SetIconMessage();
  WlanEnabledMessage();
  WaitApiReady(nullptr);

  if (const win::HWND welcome = win::FindWindow(kWelcomeClass, nullptr); welcome != 0) {
    win::DWORD processId = 0;
    win::GetWindowThreadProcessId(welcome, &processId);
    if (processId != 0 && !ProcessEndedWithin(processId, kWelcomeWaitMs)) return 0;
  }
  const std::u16string warning = WarningTitle(formIni);
  for (int count = 0; win::FindWindow(nullptr, warning.c_str()) != 0;) {
    if (++count > kWarningPolls) return 0;
    win::Sleep(1000);
  }

  const win::HANDLE mutex = kiv::cmn::GetAppMutex(kMenuMutexName);
  if (mutex == 0) return 0;
  if (commandLine.find(u"/execbezel=1") != std::u16string_view::npos) flags_ |= kOwnsBar;
  if (win::FindWindow(kBarClass, nullptr) == 0) {
    flags_ |= kOwnsBar;
    kiv::cmn::Kiv_ExecNoWait((kiv::app::ProgramFolder() + u"\\" + kBarProgram).c_str(), u"");
  }
  SetAutoConnectOff();
  for (int i = 0; i < kBarTries; ++i) {
    if (win::FindWindow(nullptr, kBarTitle) != 0) {
      win::Sleep(10);
      break;
    }
    win::Sleep(500);
  }
  RestoreFromFlash();
  const long scanner = kiv::app::KivScanMan_Init();
  SetMenuKeys();

  bool restart = false;
  {
    CKivMenuDlg dialog(this);
    dialog_ = &dialog;
    dialog.DoModal();
    restart = dialog.RestartRequested();
    dialog_ = nullptr;
  }
  kiv::app::KivScanMan_Deinit(scanner);
  if (!restart && kiv::cmn::GetPrivateProfileLong(u"MENU", u"PCCONNECT", 0, formIni.c_str()) == 1) SetAutoConnectOn();
  kiv::cmn::EndAppMutex(mutex);
  return 0;
}

}  // namespace kiv::menu
