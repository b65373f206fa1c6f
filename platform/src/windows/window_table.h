// The windows of this process: one table under one lock. Window procedures are always called
// outside the lock. A thread also finds its own windows without the lock (OwnedByCaller): it
// alone adds and removes them, and what it reads of them there is fixed at creation or atomic.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/types.h"
#include "platform/windows/window_proc.h"

namespace kiv::msgq {
class ThreadQueue;
}

namespace kiv::wintable {

using WindowProc = kiv::windows::WindowProc;

struct Window {
  // Fixed once the window is in the table:
  win::HWND hwnd = 0;
  win::DWORD tid = 0;
  win::HWND parent = 0;  // child windows (WS_CHILD) only
  win::HWND owner = 0;   // top-level windows created with a parent
  // Changed in atomic steps (under the table's lock, or by the owner thread without it), read by
  // the owner thread also without the lock:
  std::atomic<win::DWORD> style{0};
  std::atomic<win::DWORD> exStyle{0};
  std::atomic<win::LONG> id{0};
  // Under the table's lock:
  std::weak_ptr<kiv::msgq::ThreadQueue> queue;
  std::u16string className;
  std::u16string title;
  std::vector<win::HWND> children;  // nearest the top first
  // Set anew (NewChildrenVersion) when a child comes or goes or a child's id changes (not when
  // their order does), so that the owner thread may keep what it found among them while it
  // stays the same.
  std::atomic<std::uint64_t> childrenVersion{0};
  // Replaced as a whole under the lock; procVersion moves with it, so that the owner thread
  // keeps its own reference and takes the lock only when the procedure changed.
  std::shared_ptr<const WindowProc> proc;
  std::atomic<std::uint64_t> procVersion{0};
  std::atomic<void*> object{nullptr};  // what the object layer bound to the window (kiv::windows::BindObject)
  std::intptr_t userData = 0;
  std::vector<win::LONG> extra;  // the class's cbWndExtra bytes, as LONGs
  std::int64_t zOrder = 0;       // higher: nearer the top
  win::RECT bounds;              // in the parent's client coordinates (screen for top-level)
  bool destroying = false;
  std::atomic<bool> removed{false};  // out of the table (set under its lock)
  // Set under the lock, result first; the owner thread reads them without it.
  std::atomic<bool> dialogEnded{false};
  std::atomic<std::intptr_t> dialogResult{0};
};

struct Table {
  std::mutex lock;
  std::unordered_map<win::HWND, std::shared_ptr<Window>> windows;
};

Table& Get();

// A number no window's children had before; the table's lock held.
std::uint64_t NewChildrenVersion();
inline void ChildrenChanged(Window& parent) {
  parent.childrenVersion.store(NewChildrenVersion(), std::memory_order_release);
}

// The window, or null when it is not a window of this process. A window being destroyed is
// still found until its WM_NCDESTROY has been handled.
std::shared_ptr<Window> Find(win::HWND hwnd);

// Its window procedure, copied out of the table.
WindowProc ProcOf(win::HWND hwnd);

// A window in the owner thread's own list, with the owner's reference to its procedure.
struct OwnWindow {
  std::shared_ptr<Window> window;
  std::shared_ptr<const WindowProc> proc;
  std::uint64_t procVersion = ~std::uint64_t{0};
};

// The owner thread's list. A procedure it lets go while a window procedure runs on the thread
// is kept until the outermost call returns (the running one may be it).
struct OwnWindows {
  std::unordered_map<win::HWND, OwnWindow> byHwnd;
  std::vector<std::shared_ptr<const WindowProc>> retired;
  int callDepth = 0;
  // The entries found last, by the low bits of the handle (a message and its notifications
  // ask for the same few windows again and again); a slot is cleared with its entry. Handles
  // count up, so a screen's windows mostly have slots of their own.
  struct Recent {
    win::HWND hwnd = 0;
    OwnWindow* entry = nullptr;
    Window* window = nullptr;  // entry->window, one step nearer
  };
  std::array<Recent, 64> recent{};

  Recent& RecentSlot(win::HWND hwnd) { return recent[hwnd % recent.size()]; }
  void Erase(win::HWND hwnd) {
    if (RecentSlot(hwnd).hwnd == hwnd) RecentSlot(hwnd) = Recent{};
    const auto it = byHwnd.find(hwnd);
    if (it == byHwnd.end()) return;
    Retire(std::move(it->second.proc));
    byHwnd.erase(it);
  }
  void Clear() {
    for (auto& [hwnd, entry] : byHwnd) Retire(std::move(entry.proc));
    byHwnd.clear();
    recent.fill(Recent{});
  }

  void Retire(std::shared_ptr<const WindowProc> proc) {
    if (proc && callDepth > 0) retired.push_back(std::move(proc));
  }
};

// The calling thread's list, set with its queue (null before the thread has one). Read for
// nearly every window call, so a plain thread-local in the initial-exec model (the library is
// loaded with the program; a later dlopen has the static reserve).
[[gnu::tls_model("initial-exec")]] extern constinit thread_local OwnWindows* t_ownWindows;

// OwnedEntry when the window is not the one its recent slot names.
OwnWindow* OwnedEntrySlow(OwnWindows& own, win::HWND hwnd);

// The calling thread's entry of a window of its own that is in the table, or null. Inline: a
// message and its notifications look windows up several hundred times per screen entry.
inline OwnWindow* OwnedEntry(win::HWND hwnd) {
  OwnWindows* own = t_ownWindows;
  if (own == nullptr || hwnd == 0) return nullptr;
  const OwnWindows::Recent& recent = own->RecentSlot(hwnd);
  if (recent.hwnd == hwnd && !recent.window->removed.load(std::memory_order_acquire)) return recent.entry;
  return OwnedEntrySlow(*own, hwnd);
}

// A window of the calling thread that is in the table, found without the table's lock, or null.
// The thread's list keeps the window alive until the thread looks it up after it left the
// table; without the lock only the fields fixed at creation and the atomic ones may be read.
inline Window* OwnedByCaller(win::HWND hwnd) {
  OwnWindows* own = t_ownWindows;
  if (own == nullptr || hwnd == 0) return nullptr;
  const OwnWindows::Recent& recent = own->RecentSlot(hwnd);
  if (recent.hwnd == hwnd && !recent.window->removed.load(std::memory_order_acquire)) return recent.window;
  OwnWindow* entry = OwnedEntrySlow(*own, hwnd);
  return entry != nullptr ? entry->window.get() : nullptr;
}
// Adds a window the calling thread made to its list, once the window is in the table.
void AddOwned(std::shared_ptr<Window> w);
// Takes a window out of the table, lock held (its owner's list lets it go at its next look).
void EraseLocked(Table& t, win::HWND hwnd);

// The window in a table whose lock the caller holds, or null.
Window* Lookup(Table& t, win::HWND hwnd);

// Calls `use(window)` with the table locked and returns its result, so a window is read and
// changed in one step; `use` must not call a window procedure. When `hwnd` is not a window of
// this process: ERROR_INVALID_WINDOW_HANDLE and `missing`.
// Out of line: the callers' own-window paths before it stay lean.
template <class T, class Use>
[[gnu::noinline]] T WithWindow(win::HWND hwnd, T missing, Use&& use) {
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
