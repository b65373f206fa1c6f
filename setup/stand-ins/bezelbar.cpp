// A stand-in for the terminal's status bar, for the setup programs that close it: a top-level
// window of class NELVO_CLASS_BEZELBAR that ends on WM_CLOSE, or with --ignore-close keeps
// running (a bar that does not answer). A test knows it is ready when its window can be found.
#include <string_view>

#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

int main(int argc, char** argv) {
  const bool ignoreClose = argc > 1 && std::string_view(argv[1]) == "--ignore-close";
  kiv::windows::WindowOptions options;
  options.className = u"NELVO_CLASS_BEZELBAR";
  options.style = win::WS_POPUP | win::WS_VISIBLE;
  options.proc = [ignoreClose](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
    if (message == win::WM_CLOSE && ignoreClose) return 0;
    if (message == win::WM_DESTROY) win::PostQuitMessage(0);
    return win::DefWindowProc(hwnd, message, wParam, lParam);
  };
  if (kiv::windows::Create(options) == 0) return 1;
  win::MSG msg{};
  while (win::GetMessage(&msg, 0, 0, 0) > 0) win::DispatchMessage(&msg);
  return 0;
}
