#include "common/kiv_window.h"

#include <string_view>

#include "platform/clock/clock.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/windows/messages.h"
#include "platform/named/mutexes.h"
#include "platform/windows/windows.h"
#include "logged_calls.h"
#include "trace.h"

namespace kiv::cmn {

namespace {

constexpr int kCloseChecks = 10;

}  // namespace

win::HANDLE GetAppMutex(win::LPCWSTR name) {
  KIV_TRACE_START(nullptr, u"GetAppMutex", u"%s", ShownInTrace(name).c_str());
  win::SetLastError(win::ERROR_SUCCESS);
  win::HANDLE mutex = win::CreateMutex(nullptr, win::FALSE, name);
  if (mutex && win::GetLastError() == win::ERROR_ALREADY_EXISTS) {
    EndAppMutex(mutex);
    mutex = 0;
  }
  KIV_TRACE_END(u"0x%08x", mutex);
  return mutex;
}

int EndAppMutex(win::HANDLE mutex) {
  KIV_TRACE_START(nullptr, u"EndAppMutex", u"0x%08x", mutex);
  win::ReleaseMutex(mutex);
  const int result = win::CloseHandle(mutex);
  KIV_TRACE_END(u"%d", result);
  return result;
}

namespace {

int PostCloseAndLook(win::LPCWSTR className, win::LPCWSTR windowName, win::UINT intervalMs) {
  win::HWND hwnd = logged::FindWindow(className, windowName);
  if (!hwnd) return 1;
  logged::PostMessage(hwnd, win::WM_CLOSE, 0, 0);
  if (intervalMs == 0) return 1;
  win::Sleep(0);
  for (int check = 0; check < kCloseChecks; ++check) {
    if (!logged::FindWindow(className, windowName)) return 1;
    win::Sleep(intervalMs);
  }
  return 0;
}

}  // namespace

int Kiv_PostCloseMessage(win::LPCWSTR className, win::LPCWSTR windowName, win::UINT intervalMs) {
  KIV_TRACE_START(nullptr, u"Kiv_PostCloseMessage", u"%s, %s, %u", ShownInTrace(className).c_str(),
                  ShownInTrace(windowName).c_str(), intervalMs);
  const int result = PostCloseAndLook(className, windowName, intervalMs);
  KIV_TRACE_END(u"%d", result);
  return result;
}

std::int64_t Kiv_SendCopyData(win::HWND target, win::HWND sender, win::DWORD data, win::LPCWSTR text) {
  KIV_TRACE_START(nullptr, u"Kiv_SendCopyData", u"0x%08x, 0x%08x, %u, %s", target, sender, data,
                  ShownInTrace(text).c_str());
  std::int64_t result = 0xFFFFFFFF;
  if (target) {
    std::u16string_view body = text ? std::u16string_view(text) : std::u16string_view(u"");
    win::COPYDATASTRUCT cds{data, static_cast<win::DWORD>((body.size() + 1) * sizeof(char16_t)), body.data()};
    kiv::messages::PointerParam param(&cds);
    result = win::SendMessage(target, win::WM_COPYDATA, sender, param.value());
  }
  KIV_TRACE_END(u"%lld", static_cast<long long>(result));
  return result;
}

}  // namespace kiv::cmn
