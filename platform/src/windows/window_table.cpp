#include "windows/window_table.h"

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
  return it == t.windows.end() ? WindowProc() : it->second->proc;
}

}  // namespace kiv::wintable
