#include "setup/close_window.h"

#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/process/process.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace kiv::setup {

bool CloseWindowAndWait(win::LPCWSTR className, win::DWORD timeoutMs) {
  const win::HWND window = win::FindWindow(className, nullptr);
  if (window == 0) return true;
  win::DWORD processId = 0;
  win::GetWindowThreadProcessId(window, &processId);
  if (processId == 0) return true;
  const win::HANDLE process = win::OpenProcess(win::PROCESS_ALL_ACCESS, false, processId);
  if (process == 0) return true;
  win::PostMessage(window, win::WM_CLOSE, 0, 0);
  const bool ended = win::WaitForSingleObject(process, timeoutMs) == win::WAIT_OBJECT_0;
  win::CloseHandle(process);
  return ended;
}

}  // namespace kiv::setup
