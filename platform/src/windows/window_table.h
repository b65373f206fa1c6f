// The windows of this process: one table under one lock. Window procedures are always called
// outside the lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/types.h"

namespace kiv::msgq {
class ThreadQueue;
}

namespace kiv::wintable {

using WindowProc = std::function<win::LRESULT(win::HWND, win::UINT, win::WPARAM, win::LPARAM)>;

struct Window {
  win::HWND hwnd = 0;
  win::DWORD tid = 0;
  std::weak_ptr<kiv::msgq::ThreadQueue> queue;
  std::u16string className;
  std::u16string title;
  win::DWORD style = 0;
  win::DWORD exStyle = 0;
  win::LONG id = 0;
  win::HWND parent = 0;              // child windows (WS_CHILD) only
  win::HWND owner = 0;               // top-level windows created with a parent
  std::vector<win::HWND> children;  // creation order
  WindowProc proc;
  std::intptr_t userData = 0;
  std::vector<win::LONG> extra;  // the class's cbWndExtra bytes, as LONGs
  std::int64_t zOrder = 0;       // higher: nearer the top
  win::RECT bounds;              // in the parent's client coordinates (screen for top-level)
  bool destroying = false;
  bool dialogEnded = false;
  std::intptr_t dialogResult = 0;
};

struct Table {
  std::mutex lock;
  std::unordered_map<win::HWND, std::shared_ptr<Window>> windows;
};

Table& Get();

// The window, or null when it is not a window of this process. A window being destroyed is
// still found until its WM_NCDESTROY has been handled.
std::shared_ptr<Window> Find(win::HWND hwnd);

// Its window procedure, copied out of the table.
WindowProc ProcOf(win::HWND hwnd);

// The window in a table whose lock the caller holds, or null.
Window* Lookup(Table& t, win::HWND hwnd);

// Calls `use(window)` with the table locked and returns its result, so a window is read and
// changed in one step; `use` must not call a window procedure. When `hwnd` is not a window of
// this process: ERROR_INVALID_WINDOW_HANDLE and `missing`.
template <class T, class Use>
T WithWindow(win::HWND hwnd, T missing, Use&& use) {
  Table& t = Get();
  std::lock_guard guard(t.lock);
  Window* w = Lookup(t, hwnd);
  if (!w) {
    win::SetLastError(win::ERROR_INVALID_WINDOW_HANDLE);
    return missing;
  }
  return use(*w);
}

}  // namespace kiv::wintable
