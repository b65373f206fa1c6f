/*
 * Runs a message loop on a thread of its own, so a power broadcast is received without the caller
 * pumping messages. Start stores the flag's address and waits for the thread to report its window;
 * the window procedure then sets the flag through that address. Stop posts WM_CLOSE, which leads
 * through WM_DESTROY and the quit message to the end of the loop, and then joins the thread.
 */
#include "power_watch.h"

#include <future>

#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace prnlib {
namespace {

constexpr char16_t kClassName[] = u"WatchThePowerEventWindow";
constexpr char16_t kWindowName[] = u"WatchThePowerEventThread";
constexpr win::WPARAM kResumeSuspend = 7;  // PBT_APMRESUMESUSPEND

std::atomic<std::atomic<bool>*> g_resumed{nullptr};

win::LRESULT WatchProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  switch (message) {
    case win::WM_CREATE:
      return 0;
    case win::WM_DESTROY:
      win::PostQuitMessage(0);
      break;
    case win::WM_CLOSE:
      win::DestroyWindow(hwnd);
      return 0;
    case win::WM_POWERBROADCAST:
      if (wParam == kResumeSuspend) {
        if (std::atomic<bool>* resumed = g_resumed.load()) *resumed = true;
      }
      break;
    default:
      break;
  }
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

void PowerWatch::Start(std::atomic<bool>* resumed) {
  // Stored before the window is made, so that a broadcast cannot find the pointer still null.
  g_resumed = resumed;
  if (thread_.joinable()) return;
  std::promise<win::HWND> made;
  std::future<win::HWND> window = made.get_future();
  thread_ = std::thread([&made] {
    win::WNDCLASS wc{};
    wc.lpfnWndProc = WatchProc;
    wc.lpszClassName = kClassName;
    win::RegisterClass(&wc);  // a second start in this process finds the class registered already
    const win::HWND hwnd = win::CreateWindow(kClassName, kWindowName, 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    made.set_value(hwnd);
    // Start has been released by now with a zero handle; Stop then has only the join to do.
    if (hwnd == 0) return;
    win::MSG msg;
    while (win::GetMessage(&msg, 0, 0, 0) > 0) {
      win::TranslateMessage(&msg);
      win::DispatchMessage(&msg);
    }
  });
  window_ = window.get();
}

void PowerWatch::Stop() {
  if (!thread_.joinable()) return;
  // Posted rather than destroyed from here, because a window can be destroyed only by the thread
  // that made it.
  if (const win::HWND hwnd = window_.exchange(0)) win::PostMessage(hwnd, win::WM_CLOSE, 0, 0);
  thread_.join();
}

}  // namespace prnlib
