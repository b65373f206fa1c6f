#include "windows/window_table.h"

#include "windows/thread_queue.h"

namespace kiv::wintable {

Table& Get() {
  static Table* t = new Table;  // never destroyed: windows may go during static teardown
  return *t;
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

OwnWindow* OwnedEntry(win::HWND hwnd) {
  kiv::msgq::ThreadQueue* q = kiv::msgq::CurrentIfAny();
  if (q == nullptr || hwnd == 0) return nullptr;
  OwnWindows& own = q->ownWindows;
  OwnWindows::Recent& recent = own.RecentSlot(hwnd);
  OwnWindow* entry = recent.entry;
  if (recent.hwnd != hwnd) {
    const auto it = own.byHwnd.find(hwnd);
    if (it == own.byHwnd.end()) return nullptr;
    entry = &it->second;
    recent = OwnWindows::Recent{hwnd, entry};
  }
  if (entry->window->removed.load(std::memory_order_acquire)) {
    own.Erase(hwnd);
    return nullptr;
  }
  return entry;
}

Window* OwnedByCaller(win::HWND hwnd) {
  OwnWindow* entry = OwnedEntry(hwnd);
  return entry != nullptr ? entry->window.get() : nullptr;
}

void AddOwned(std::shared_ptr<Window> w) {
  OwnWindows& own = kiv::msgq::Current().ownWindows;
  OwnWindow& entry = own.byHwnd[w->hwnd];
  own.Retire(std::move(entry.proc));
  entry = OwnWindow{std::move(w), nullptr, ~std::uint64_t{0}};
}

void EraseLocked(Table& t, win::HWND hwnd) {
  const auto it = t.windows.find(hwnd);
  if (it == t.windows.end()) return;
  it->second->removed.store(true, std::memory_order_release);
  t.windows.erase(it);
}

}  // namespace kiv::wintable
