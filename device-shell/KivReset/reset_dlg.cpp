#include "reset_dlg.h"

#include <array>
#include <cstdio>

#include "common/exec.h"
#include "common/kiv_window.h"
#include "common/paths.h"
#include "platform/base/handles.h"
#include "platform/clock/clock.h"
#include "platform/clock/wait.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/static.h"
#include "platform/process/process.h"
#include "platform/windows/keys.h"
#include "platform/windows/messages.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/windows.h"

namespace kiv::reset {
namespace {

constexpr win::UINT kCloseCheckMs = 500;
constexpr win::DWORD kSettleMs = 1000;

std::u16string ProgramFolder() {
  std::array<char16_t, win::MAX_PATH + 1> folder{};
  kiv::cmn::GetModulePath(folder.data());
  return folder.data();
}

}  // namespace

void RegisterResetTemplate() {
  kiv::dialogs::DialogTemplate dialog;
  dialog.style = win::WS_POPUP | win::WS_BORDER | win::WS_VISIBLE;
  dialog.rect = win::RECT{0, 0, 240, 320};
  kiv::dialogs::ControlTemplate text;
  text.className = u"STATIC";
  text.text = u"Please Wait...";
  text.id = kTextId;
  text.style = win::WS_CHILD | win::WS_VISIBLE | win::SS_CENTER;
  text.rect = win::RECT{0, 150, 240, 170};
  kiv::dialogs::ControlTemplate exec;
  exec.className = u"BUTTON";
  exec.text = u"Exec";
  exec.id = kExecCommand;
  exec.style = win::WS_CHILD | win::BS_PUSHBUTTON;
  exec.rect = win::RECT{0, 0, 50, 20};
  kiv::dialogs::ControlTemplate end = exec;
  end.text = u"END";
  end.id = kEndCommand;
  dialog.controls = {text, exec, end};
  kiv::dialogs::RegisterTemplate(kResetTemplateId, dialog);
}

int CloseAndRestart(const char16_t* title, const std::u16string& program, const std::u16string& arguments) {
  win::DWORD processId = 0;
  if (const win::HWND menu = win::FindWindow(nullptr, title); menu != 0) win::GetWindowThreadProcessId(menu, &processId);
  kiv::cmn::Kiv_PostCloseMessage(nullptr, title, kCloseCheckMs);
  if (processId != 0) {
    if (const win::HANDLE process = win::OpenProcess(win::PROCESS_QUERY_LIMITED_INFORMATION, win::FALSE, processId);
        process != 0) {
      // A new menu started while the old one still runs would find the single-instance mutex
      // held and end at once: the restart would leave no menu at all. So the wait goes on.
      if (win::WaitForSingleObject(process, kMenuEndWaitMs) != win::WAIT_OBJECT_0) {
        std::fprintf(stderr, "KivReset: the menu (process %u) has not ended after %u ms; waiting on\n",
                     static_cast<unsigned>(processId), static_cast<unsigned>(kMenuEndWaitMs));
        win::WaitForSingleObject(process, win::INFINITE);
      }
      win::CloseHandle(process);
    }
  }
  win::Sleep(kSettleMs);
  return kiv::cmn::Kiv_ExecNoWait(program.c_str(), arguments.c_str());
}

CKivResetDlg::CKivResetDlg(std::u16string commandLine)
    : CDialog(kResetTemplateId, nullptr), commandLine_(std::move(commandLine)) {}

win::BOOL CKivResetDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  win::RECT screen{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
  MoveWindow(screen);
  if (kiv::ui::CWnd* text = GetDlgItem(kTextId); text != nullptr) {
    win::RECT r{};
    text->GetClientRect(&r);
    const int height = r.bottom - r.top;
    text->MoveWindow(win::RECT{0, (screen.bottom - height) / 2, screen.right, (screen.bottom + height) / 2});
  }
  PostMessage(win::WM_COMMAND, kExecCommand, 0);
  return win::TRUE;
}

win::BOOL CKivResetDlg::PreTranslateMessage(win::MSG* msg) {
  // The wait window cannot be closed by keys.
  if (msg->message == win::WM_KEYDOWN && (msg->wParam == win::VK_RETURN || msg->wParam == win::VK_ESCAPE))
    return win::TRUE;
  return CDialog::PreTranslateMessage(msg);
}

win::BOOL CKivResetDlg::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
  const win::UINT id = win::LOWORD(wParam);
  if (id == kExecCommand) {
    CloseAndRestart(u"NELVO_KIVMENU", ProgramFolder() + u"\\KivMenu.exe", commandLine_);
    SetTimer(kEndTimer, kEndTimerMs);
    return win::TRUE;
  }
  if (id == kEndCommand) {
    EndDialog(0);
    return win::TRUE;
  }
  if (id == win::IDOK || id == win::IDCANCEL) return win::TRUE;
  return CDialog::OnCommand(wParam, lParam);
}

void CKivResetDlg::OnTimer(win::UINT id) {
  if (id != kEndTimer) return;
  KillTimer(kEndTimer);
  EndDialog(0);
}

}  // namespace kiv::reset
