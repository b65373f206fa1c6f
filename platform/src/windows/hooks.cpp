#include "platform/windows/hooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/process/thread.h"

namespace {

struct Hook {
  win::HHOOK handle = 0;
  win::HOOKPROC proc = nullptr;
};

// The thread's CBT hooks, oldest first.
thread_local std::vector<Hook> t_cbtHooks;

win::HHOOK NextHandle() {
  static std::mutex lock;
  static win::HHOOK last = 0;
  std::lock_guard guard(lock);
  if (++last == 0) ++last;
  return last;
}

}  // namespace

namespace win {

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
  if (idHook != WH_CBT || proc == nullptr || threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const HHOOK handle = NextHandle();
  t_cbtHooks.push_back({handle, proc});
  return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  const auto removed = std::erase_if(t_cbtHooks, [hook](const Hook& h) { return h.handle == hook; });
  if (removed == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  const auto it = std::find_if(t_cbtHooks.begin(), t_cbtHooks.end(), [hook](const Hook& h) { return h.handle == hook; });
  if (it == t_cbtHooks.end() || it == t_cbtHooks.begin()) return 0;
  const HOOKPROC next = std::prev(it)->proc;
  return next(code, wParam, lParam);
}

}  // namespace win

namespace kiv::windows {

win::LRESULT CallCbtHooks(int code, win::WPARAM wParam, win::LPARAM lParam) {
  if (t_cbtHooks.empty()) return 0;
  const win::HOOKPROC newest = t_cbtHooks.back().proc;
  return newest(code, wParam, lParam);
}

}  // namespace kiv::windows
