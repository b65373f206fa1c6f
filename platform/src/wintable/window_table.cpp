#include "wintable/window_table.h"

namespace kiv::wintable {

constinit kiv::Mutex g_lock;

Table& Get() {
  static Table* t = new Table;  // never destroyed: windows may go during static teardown
  return *t;
}

std::shared_ptr<Window> Find(win::HWND hwnd) {
  kiv::MutexLock guard(g_lock);
  Table& t = Get();
  auto it = t.windows.find(hwnd);
  return it == t.windows.end() ? nullptr : it->second;
}

Window* Lookup(Table& t, win::HWND hwnd) {
  auto it = t.windows.find(hwnd);
  return it == t.windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<const WindowProc> ProcOf(win::HWND hwnd) {
  kiv::MutexLock guard(g_lock);
  const Window* w = Lookup(Get(), hwnd);
  return w != nullptr ? w->proc : nullptr;
}

void EraseLocked(Table& t, win::HWND hwnd) {
  const auto it = t.windows.find(hwnd);
  if (it == t.windows.end()) return;
  it->second->removed = true;
  t.windows.erase(it);
}

}  // namespace kiv::wintable
