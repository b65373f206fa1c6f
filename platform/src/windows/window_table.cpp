#include "windows/window_table.h"

#include "windows/thread_queue.h"

namespace kiv::wintable {

Table& Get() {
  static Table* t = new Table;  // never destroyed: windows may go during static teardown
  return *t;
}

std::uint64_t NewChildrenVersion() {
  static std::uint64_t last = 0;  // under the table's lock
  return ++last;
}

std::shared_ptr<Window> Find(win::HWND hwnd) {
  Table& t = Get();
  std::lock_guard guard(t.lock);
  auto it = t.windows.find(hwnd);
  return it == t.windows.end() ? nullptr : it->second;
}

Window* Lookup(Table& t, win::HWND hwnd) {
  auto it = t.windows.find(hwnd);
  return it == t.windows.end() ? nullptr : it->second.get();
}

WindowProc ProcOf(win::HWND hwnd) {
  Table& t = Get();
  std::lock_guard guard(t.lock);
  auto it = t.windows.find(hwnd);
  return it == t.windows.end() || !it->second->proc ? WindowProc() : *it->second->proc;
}

[[gnu::tls_model("initial-exec")]] constinit thread_local OwnWindows* t_ownWindows = nullptr;

OwnWindow* OwnedEntrySlow(OwnWindows& own, win::HWND hwnd) {
  const auto it = own.byHwnd.find(hwnd);
  if (it == own.byHwnd.end()) return nullptr;
  OwnWindow* entry = &it->second;
  if (entry->window->removed.load(std::memory_order_acquire)) {
    own.Erase(hwnd);
    return nullptr;
  }
  own.RecentSlot(hwnd) = OwnWindows::Recent{hwnd, entry, entry->window.get()};
  return entry;
}

void AddOwned(std::shared_ptr<Window> w) {
  OwnWindows& own = kiv::msgq::Current().ownWindows;
  OwnWindow& entry = own.byHwnd[w->hwnd];
  own.Retire(std::move(entry.proc));
  if (own.RecentSlot(w->hwnd).hwnd == w->hwnd) own.RecentSlot(w->hwnd) = OwnWindows::Recent{};
  entry = OwnWindow{std::move(w), nullptr, ~std::uint64_t{0}};
}

void EraseLocked(Table& t, win::HWND hwnd) {
  const auto it = t.windows.find(hwnd);
  if (it == t.windows.end()) return;
  it->second->removed.store(true, std::memory_order_release);
  t.windows.erase(it);
}

}  // namespace kiv::wintable
