// The thread of a reader's hidden key window: the window its session's trigger keys are
// registered on as hot keys, where their presses arrive.
#pragma once

#include <atomic>
#include <future>

#include "platform/base/types.h"
#include "platform/windows/windows.h"

namespace kiv::lzr {

struct KeyWindow {
  const char16_t* className;  // registered for the thread's life
  win::WNDPROC proc;
  win::HINSTANCE instance;
  std::atomic<win::HWND>* window;     // the reader's note of the window; 0 once it has gone
  std::atomic<win::DWORD>* threadId;  // the thread, for the WM_QUIT that ends it
  // Lets the reader's trigger keys go before the window does, so that they are free for
  // whoever registers them next.
  void (*releaseKeys)(win::HWND hwnd);
};

// The thread's work: makes the window (`made` learns whether it exists), handles its messages
// until WM_QUIT, then lets the keys, the window and the class go.
void RunKeyWindow(const KeyWindow& k, std::promise<bool>* made);

}  // namespace kiv::lzr
