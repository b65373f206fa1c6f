#include "platform/windows/modal.h"

#include <memory>

#include "platform/base/lasterror.h"
#include "platform/process/thread.h"
#include "platform/windows/windows.h"
#include "wintable/window_table.h"

namespace win {

BOOL EndDialog(HWND dialog, std::intptr_t result) {
  const DWORD tid = kiv::wintable::WithWindow(dialog, DWORD(0), [result](kiv::wintable::Window& w) KIV_TABLE_LOCKED {
    w.dialogResult = result;
    w.dialogEnded = true;
    return w.tid;
  });
  if (tid == 0) return FALSE;
  // From another thread the loop may be waiting: give it something to look at.
  if (tid != GetCurrentThreadId()) PostMessage(dialog, WM_NULL, 0, 0);
  return TRUE;
}

}  // namespace win

namespace kiv::modal {

std::intptr_t RunModalLoop(win::HWND dialog, win::HWND owner, FunctionRef<bool(win::MSG&)> preTranslate) {
  // Held while the loop runs: asked before every message whether the dialog ended or went.
  const std::shared_ptr<kiv::wintable::Window> window = kiv::wintable::Find(dialog);
  if (!window) {
    win::SetLastError(win::ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  const bool disabledOwner = owner != 0 && win::IsWindowEnabled(owner);
  if (disabledOwner) win::EnableWindow(owner, win::FALSE);
  std::intptr_t result = -1;
  win::MSG msg;
  for (;;) {
    {
      kiv::MutexLock guard(kiv::wintable::g_lock);
      if (window->removed) break;
      if (window->dialogEnded) {
        result = window->dialogResult;
        break;
      }
    }
    win::BOOL got = win::GetMessage(&msg, 0, 0, 0);
    if (got == 0) {
      win::PostQuitMessage(static_cast<win::INT>(msg.wParam));
      break;
    }
    if (got < 0) break;
    if (preTranslate && preTranslate(msg)) continue;
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
  if (disabledOwner) win::EnableWindow(owner, win::TRUE);
  if (kiv::wintable::Find(dialog) == window) win::DestroyWindow(dialog);
  return result;
}

}  // namespace kiv::modal
