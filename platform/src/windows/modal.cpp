#include "platform/windows/modal.h"

#include <optional>

#include "platform/base/lasterror.h"
#include "platform/process/thread.h"
#include "platform/windows/windows.h"
#include "windows/window_table.h"

namespace {

// The dialog's result once it has ended.
std::optional<std::intptr_t> endedWith(win::HWND dialog) {
  // Asked before every message: the loop's own dialog is read without the lock.
  if (const auto* own = kiv::wintable::OwnedByCaller(dialog)) {
    if (!own->dialogEnded.load(std::memory_order_acquire)) return std::nullopt;
    return own->dialogResult.load(std::memory_order_relaxed);
  }
  auto& t = kiv::wintable::Get();
  std::lock_guard guard(t.lock);
  auto* w = kiv::wintable::Lookup(t, dialog);
  if (!w) return -1;
  if (!w->dialogEnded.load(std::memory_order_relaxed)) return std::nullopt;
  return w->dialogResult.load(std::memory_order_relaxed);
}

}  // namespace

namespace win {

BOOL EndDialog(HWND dialog, std::intptr_t result) {
  const DWORD tid = kiv::wintable::WithWindow(dialog, DWORD(0), [result](kiv::wintable::Window& w) {
    w.dialogResult.store(result, std::memory_order_relaxed);
    w.dialogEnded.store(true, std::memory_order_release);
    return w.tid;
  });
  if (tid == 0) return FALSE;
  // From another thread the loop may be waiting: give it something to look at.
  if (tid != GetCurrentThreadId()) PostMessage(dialog, WM_NULL, 0, 0);
  return TRUE;
}

}  // namespace win

namespace kiv::modal {

std::intptr_t RunModalLoop(win::HWND dialog, win::HWND owner, FunctionRef<bool(const win::MSG&)> preTranslate) {
  if (!kiv::wintable::Find(dialog)) {
    win::SetLastError(win::ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  const bool disabledOwner = owner != 0 && win::IsWindowEnabled(owner);
  if (disabledOwner) win::EnableWindow(owner, win::FALSE);
  std::intptr_t result = -1;
  win::MSG msg;
  for (;;) {
    if (auto ended = endedWith(dialog)) {
      result = *ended;
      break;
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
  if (kiv::wintable::Find(dialog)) win::DestroyWindow(dialog);
  return result;
}

}  // namespace kiv::modal
