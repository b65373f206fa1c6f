#include "kivinst/setup_prompt.h"

#include "platform/controls/dialog.h"
#include "platform/process/thread.h"
#include "platform/windows/hooks.h"
#include "platform/windows/msgbox.h"

namespace kiv::inst {
namespace {

// The box's own buttons cannot be named, so the OK button is renamed as the box becomes active.
thread_local win::HHOOK t_promptHook = 0;

win::LRESULT RenameOkButton(int code, win::WPARAM wParam, win::LPARAM lParam) {
  if (code >= 0) win::SetDlgItemText(static_cast<win::HWND>(wParam), win::IDOK, u"SETUP");
  return win::CallNextHookEx(t_promptHook, code, wParam, lParam);
}

}  // namespace

bool SetupPrompt(const std::u16string& text, const std::u16string& caption) {
  t_promptHook = win::SetWindowsHookEx(win::WH_CBT, RenameOkButton, 0, win::GetCurrentThreadId());
  const int answer = win::MessageBox(0, text.c_str(), caption.c_str(), win::MB_OKCANCEL | win::MB_ICONINFORMATION);
  if (t_promptHook != 0) win::UnhookWindowsHookEx(t_promptHook);
  t_promptHook = 0;
  return answer != win::IDCANCEL;
}

}  // namespace kiv::inst
