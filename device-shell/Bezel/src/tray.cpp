#include "bezel/tray.h"

#include <mutex>
#include <utility>

namespace bezel {
namespace {

struct Tray {
  std::mutex lock;
  std::vector<TrayCall> calls;
};

Tray& TheTray() {
  static Tray* tray = new Tray;
  return *tray;
}

void Note(TrayCall call) {
  std::lock_guard guard(TheTray().lock);
  TheTray().calls.push_back(std::move(call));
}

}  // namespace

void AddTrayIcon(win::HWND window, std::u16string tip) { Note({true, window, 1, std::move(tip)}); }

void RemoveTrayIcon(win::HWND window) { Note({false, window, 1, {}}); }

std::vector<TrayCall> TrayCalls() {
  std::lock_guard guard(TheTray().lock);
  return TheTray().calls;
}

void ClearTrayCalls() {
  std::lock_guard guard(TheTray().lock);
  TheTray().calls.clear();
}

}  // namespace bezel
