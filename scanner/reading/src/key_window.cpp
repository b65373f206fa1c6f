#include "lzrreading/key_window.h"

#include "platform/process/thread.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace kiv::lzr {

void RunKeyWindow(const KeyWindow& k, std::promise<bool>* made) {
  win::WNDCLASS wc;
  wc.lpfnWndProc = k.proc;
  wc.hInstance = k.instance;
  wc.lpszClassName = k.className;
  const bool registered = win::RegisterClass(&wc) != 0;
  const win::HWND hwnd =
      registered ? win::CreateWindow(k.className, u"LZR_KeyThread", 0, 0, 0, 0, 0, 0, 0, k.instance, nullptr) : 0;
  *k.window = hwnd;
  *k.threadId = win::GetCurrentThreadId();
  made->set_value(hwnd != 0);
  if (hwnd == 0) {
    if (registered) win::UnregisterClass(k.className, k.instance);
    return;
  }
  win::MSG msg;
  while (win::GetMessage(&msg, 0, 0, 0) > 0) {
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
  k.releaseKeys(hwnd);
  *k.window = 0;
  if (win::IsWindow(hwnd)) win::DestroyWindow(hwnd);
  win::UnregisterClass(k.className, k.instance);
}

}  // namespace kiv::lzr
