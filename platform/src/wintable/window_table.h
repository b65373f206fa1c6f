// The windows of this process: one table under one lock, which also guards every window's
// fields that change after creation. Window procedures are always called outside the lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/locking.h"
#include "platform/base/types.h"
#include "platform/wintable/window_proc.h"

namespace kiv::messages {
class ThreadQueue;
}

namespace kiv::wintable {


// The table's lock.
extern kiv::Mutex g_lock;

// A function or lambda that runs with the table's lock held.
#define KIV_TABLE_LOCKED KIV_REQUIRES(kiv::wintable::g_lock)

struct Window {
  // Fixed once the window is in the table: read without the lock.
  win::HWND hwnd = 0;
  win::DWORD tid = 0;
  win::HWND parent = 0;  // child windows (WS_CHILD) only
  win::HWND owner = 0;   // top-level windows created with a parent
  std::weak_ptr<kiv::messages::ThreadQueue> queue;
  std::u16string className;
  // Under the table's lock:
  win::DWORD style KIV_GUARDED_BY(g_lock) = 0;
  win::DWORD exStyle KIV_GUARDED_BY(g_lock) = 0;
  win::LONG id KIV_GUARDED_BY(g_lock) = 0;
  std::u16string title KIV_GUARDED_BY(g_lock);
  std::vector<win::HWND> children KIV_GUARDED_BY(g_lock);  // nearest the top first
  // Replaced as a whole; a caller takes a reference under the lock and calls it after.
  std::shared_ptr<const WindowProc> proc KIV_GUARDED_BY(g_lock);
  void* object KIV_GUARDED_BY(g_lock) = nullptr;  // what the object layer bound to the window
  std::intptr_t userData KIV_GUARDED_BY(g_lock) = 0;
  std::vector<win::LONG> extra KIV_GUARDED_BY(g_lock);  // the class's cbWndExtra bytes, as LONGs
  std::int64_t zOrder KIV_GUARDED_BY(g_lock) = 0;       // higher: nearer the top
  win::RECT bounds KIV_GUARDED_BY(g_lock);              // in the parent's client coordinates (screen for top-level)
  bool destroying KIV_GUARDED_BY(g_lock) = false;
  bool removed KIV_GUARDED_BY(g_lock) = false;  // out of the table
  bool dialogEnded KIV_GUARDED_BY(g_lock) = false;
  std::intptr_t dialogResult KIV_GUARDED_BY(g_lock) = 0;
};

struct Table {
  std::unordered_map<win::HWND, std::shared_ptr<Window>> windows KIV_GUARDED_BY(g_lock);
};

Table& Get();

// The window, or null when it is not a window of this process. A window being destroyed is
// still found until its WM_NCDESTROY has been handled.
std::shared_ptr<Window> Find(win::HWND hwnd) KIV_EXCLUDES(g_lock);

// Its window procedure, a reference taken under the lock (null for no window).
std::shared_ptr<const WindowProc> ProcOf(win::HWND hwnd) KIV_EXCLUDES(g_lock);

// Takes a window out of the table.
void EraseLocked(Table& t, win::HWND hwnd) KIV_TABLE_LOCKED;

// The window in the table, or null.
Window* Lookup(Table& t, win::HWND hwnd) KIV_TABLE_LOCKED;

// Calls `use(window)` with the table locked and returns its result, so a window is read and
// changed in one step; `use` must not call a window procedure. When `hwnd` is not a window of
// this process: ERROR_INVALID_WINDOW_HANDLE and `missing`.
template <class T, class Use>
T WithWindow(win::HWND hwnd, T missing, Use&& use) KIV_EXCLUDES(g_lock) {
  kiv::MutexLock guard(g_lock);
  Window* w = Lookup(Get(), hwnd);
  if (!w) {
    win::SetLastError(win::ERROR_INVALID_WINDOW_HANDLE);
    return missing;
  }
  return use(*w);
}

}  // namespace kiv::wintable
