#include "proc_dlg.h"

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/clock/wait.h"
#include "platform/controls/button.h"
#include "platform/controls/dialog.h"
#include "platform/controls/static.h"
#include "platform/process/process.h"
#include "platform/process/shell_execute.h"
#include "platform/windows/keys.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/windows.h"

namespace kiv::proc {
namespace {

constexpr win::UINT kWaActive = 1;
constexpr win::UINT kWaClickActive = 2;

win::UINT FnMessage() {
  static const win::UINT message = win::RegisterWindowMessage(u"NELVO_KIV_FN");
  return message;
}

bool EndsWithExe(const std::u16string& text) {
  if (text.size() < 4) return false;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  const std::u16string_view tail(text.data() + text.size() - 4, 4);
  return tail[0] == u'.' && lower(tail[1]) == u'e' && lower(tail[2]) == u'x' && lower(tail[3]) == u'e';
}

kiv::dialogs::ControlTemplate Control(const char16_t* className, const char16_t* text, win::UINT id, win::DWORD style,
                                      win::RECT rect) {
  kiv::dialogs::ControlTemplate control;
  control.className = className;
  control.text = text;
  control.id = id;
  control.style = win::WS_CHILD | style;
  control.rect = rect;
  return control;
}

}  // namespace

void RegisterProcTemplates() {
  kiv::dialogs::DialogTemplate portrait;
  portrait.style = win::WS_POPUP | win::WS_VISIBLE;
  portrait.exStyle = win::WS_EX_TOPMOST;
  portrait.rect = win::RECT{0, 0, 240, 320};
  portrait.controls = {
      Control(u"STATIC", u"Please wait...", kTextId, win::WS_VISIBLE | win::SS_CENTER, win::RECT{0, 150, 240, 170}),
      Control(u"BUTTON", u"Exit", kExitCommand, win::BS_PUSHBUTTON, win::RECT{80, 260, 160, 290}),
      Control(u"BUTTON", u"Exec", kExecCommand, win::BS_PUSHBUTTON, win::RECT{0, 0, 10, 10}),
      Control(u"STATIC", u"Exit : Fn+7", kHintId, win::SS_CENTER, win::RECT{0, 180, 240, 200})};
  kiv::dialogs::RegisterTemplate(kPortraitTemplateId, portrait);
  // The same controls without the hint, placed for a screen wider than high.
  kiv::dialogs::DialogTemplate landscape = portrait;
  landscape.rect = win::RECT{0, 0, 320, 240};
  landscape.controls = {
      Control(u"STATIC", u"Please wait...", kTextId, win::WS_VISIBLE | win::SS_CENTER, win::RECT{0, 110, 320, 130}),
      Control(u"BUTTON", u"Exit", kExitCommand, win::BS_PUSHBUTTON, win::RECT{120, 190, 200, 220}),
      Control(u"BUTTON", u"Exec", kExecCommand, win::BS_PUSHBUTTON, win::RECT{0, 0, 10, 10})};
  kiv::dialogs::RegisterTemplate(kLandscapeTemplateId, landscape);
}

win::UINT LayoutTemplateFor(int screenWidth, int screenHeight) {
  return screenHeight >= screenWidth ? kPortraitTemplateId : kLandscapeTemplateId;
}

CKivProcDlg::CKivProcDlg(std::u16string target, std::u16string parameters)
    : CDialog(kPortraitTemplateId, nullptr), target_(std::move(target)), parameters_(std::move(parameters)) {}

CKivProcDlg::~CKivProcDlg() {
  if (process_ != 0) win::CloseHandle(process_);
}

void CKivProcDlg::LayOut() {
  const win::RECT screen{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
  SetWindowPos(win::HWND_TOPMOST, 0, 0, screen.right, screen.bottom, 0);
  win::RECT client{};
  GetClientRect(&client);
  kiv::ui::CWnd* text = GetDlgItem(kTextId);
  if (text == nullptr) return;
  win::RECT r{};
  text->GetClientRect(&r);
  const int height = r.bottom - r.top;
  const int top = (client.bottom - height) / 2;
  text->MoveWindow(win::RECT{0, top, client.right, top + height});
  if (kiv::ui::CWnd* hint = GetDlgItem(kHintId); hint != nullptr) {
    win::RECT h{};
    hint->GetClientRect(&h);
    hint->MoveWindow(win::RECT{0, top + height + 10, client.right, top + height + 10 + (h.bottom - h.top)});
  }
}

win::BOOL CKivProcDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Full-screen mode (task bar and input panel hidden) has nothing to hide here.
  LayOut();
  if (target_.empty()) {
    if (kiv::ui::CWnd* exit = GetDlgItem(kExitCommand); exit != nullptr) exit->ShowWindow(win::SW_SHOW);
  }
  // The platform sends no activation of its own: the window's first showing is its activation.
  PostMessage(win::WM_ACTIVATE, kWaActive, 0);
  return win::TRUE;
}

win::BOOL CKivProcDlg::PreTranslateMessage(win::MSG* msg) {
  if (msg->message == win::WM_KEYDOWN && (msg->wParam == win::VK_RETURN || msg->wParam == win::VK_ESCAPE))
    return win::TRUE;
  return CDialog::PreTranslateMessage(msg);
}

void CKivProcDlg::OnActivate(win::UINT state, kiv::ui::CWnd*, win::BOOL) {
  if (state == 0) {
    KillTimer(kHintTimer);
    return;
  }
  win::SetForegroundWindow(m_hWnd);
  if (state != kWaClickActive && !target_.empty()) {
    PostMessage(win::WM_COMMAND, started_ == 0 ? kExecCommand : kExitCommand, 0);
  } else if (state == kWaClickActive) {
    SetTimer(kHintTimer, kHintTimerMs);
  }
}

win::BOOL CKivProcDlg::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
  const win::UINT id = win::LOWORD(wParam);
  if (id == kExecCommand) {
    OnExec();
    return win::TRUE;
  }
  if (id == kExitCommand) {
    EndDialog(started_);
    return win::TRUE;
  }
  if (id == win::IDOK || id == win::IDCANCEL) return win::TRUE;
  return CDialog::OnCommand(wParam, lParam);
}

void CKivProcDlg::OnExec() {
  if (target_.empty()) {
    PostMessage(win::WM_COMMAND, kExitCommand, 0);
    return;
  }
  if (EndsWithExe(target_)) {
    win::PROCESS_INFORMATION info{};
    std::u16string commandLine = parameters_;
    started_ = win::CreateProcess(target_.c_str(), commandLine.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr,
                                  nullptr, &info)
                   ? 1
                   : 0;
    if (started_ != 0) {
      win::CloseHandle(info.hThread);
      process_ = info.hProcess;
    }
  } else {
    // The document is argument 1 itself (the one the item names); argument 2 is not used.
    win::SHELLEXECUTEINFO info{};
    info.fMask = win::SEE_MASK_FLAG_NO_UI | win::SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = target_.c_str();
    info.nShow = win::SW_SHOWNORMAL;
    started_ = win::ShellExecuteEx(&info) && info.hInstApp > 32 ? 1 : 0;
    if (started_ != 0) process_ = info.hProcess;
  }
  if (started_ != 0) {
    startStatus_ = 0;
    SetTimer(kHintTimer, kHintTimerMs);
    if (process_ != 0) SetTimer(kWatchTimer, kWatchTimerMs);
  } else {
    startStatus_ = win::GetLastError();
    PostMessage(win::WM_COMMAND, kExitCommand, 0);
  }
}

void CKivProcDlg::OnTimer(win::UINT id) {
  if (id == kHintTimer) {
    KillTimer(kHintTimer);
    if (kiv::ui::CWnd* hint = GetDlgItem(kHintId); hint != nullptr) hint->ShowWindow(win::SW_SHOW);
  } else if (id == kWatchTimer && process_ != 0 && win::WaitForSingleObject(process_, 0) == win::WAIT_OBJECT_0) {
    // The started program has ended: the user is back at the wait window, which the platform
    // does not announce with an activation of its own.
    KillTimer(kWatchTimer);
    PostMessage(win::WM_ACTIVATE, kWaActive, 0);
  }
}

void CKivProcDlg::RelayOut(win::UINT templateId) {
  for (const kiv::dialogs::ControlTemplate& control : kiv::dialogs::FindTemplate(templateId).controls) {
    if (kiv::ui::CWnd* placed = GetDlgItem(control.id); placed != nullptr) placed->MoveWindow(control.rect);
  }
}

win::LRESULT CKivProcDlg::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == FnMessage()) return OnKivFn(wParam, lParam);
  if (message == win::WM_SIZE) {
    const win::LRESULT result = CDialog::WindowProc(message, wParam, lParam);
    RelayOut(LayoutTemplateFor(win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)));
    return result;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

win::LRESULT CKivProcDlg::OnKivFn(win::WPARAM wParam, win::LPARAM) {
  kiv::ui::CWnd* hint = GetDlgItem(kHintId);
  if (wParam == 7 && hint != nullptr && hint->IsWindowVisible()) PostMessage(win::WM_COMMAND, kExitCommand, 0);
  return 0;
}

}  // namespace kiv::proc
