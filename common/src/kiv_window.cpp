#include "common/kiv_window.h"

#include <string_view>

#include "platform/clock/clock.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/windows/messages.h"
#include "platform/named/mutexes.h"
#include "platform/windows/windows.h"

namespace kiv::cmn {

namespace {

constexpr int kCloseChecks = 10;

}  // namespace

win::HANDLE GetAppMutex(win::LPCWSTR name) {
  win::SetLastError(win::ERROR_SUCCESS);
  win::HANDLE mutex = win::CreateMutex(nullptr, win::FALSE, name);
  if (!mutex) return 0;
  if (win::GetLastError() == win::ERROR_ALREADY_EXISTS) {
    EndAppMutex(mutex);
    return 0;
  }
  return mutex;
}

int EndAppMutex(win::HANDLE mutex) {
  win::ReleaseMutex(mutex);
  return win::CloseHandle(mutex);
}

int Kiv_PostCloseMessage(win::LPCWSTR className, win::LPCWSTR windowName, win::UINT intervalMs) {
  win::HWND hwnd = win::FindWindow(className, windowName);
  if (!hwnd) return 1;
  win::PostMessage(hwnd, win::WM_CLOSE, 0, 0);
  if (intervalMs == 0) return 1;
  win::Sleep(0);
  for (int check = 0; check < kCloseChecks; ++check) {
    if (!win::FindWindow(className, windowName)) return 1;
    win::Sleep(intervalMs);
  }
  return 0;
}

std::int64_t Kiv_SendCopyData(win::HWND target, win::HWND sender, win::DWORD data, win::LPCWSTR text) {
  if (!target) return 0xFFFFFFFF;
  std::u16string_view body = text ? std::u16string_view(text) : std::u16string_view(u"");
  win::COPYDATASTRUCT cds{data, static_cast<win::DWORD>((body.size() + 1) * sizeof(char16_t)), body.data()};
  kiv::messages::PointerParam param(&cds);
  return win::SendMessage(target, win::WM_COPYDATA, sender, param.value());
}

}  // namespace kiv::cmn
