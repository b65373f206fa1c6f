#include "platform/windows/hotkeys.h"

#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/locking.h"
#include "platform/windows/windows.h"

namespace {

struct HotKey {
  win::HWND hwnd;
  int id;
  win::UINT modifiers;  // without MOD_KEYUP
  win::UINT key;
  win::UINT keyUp;      // MOD_KEYUP when the hot key fires on release
};

struct Table {
  kiv::Mutex lock;
  std::vector<HotKey> keys KIV_GUARDED_BY(lock);
};

Table& table() {
  static Table* t = new Table;
  return *t;
}

constexpr win::DWORD kAlreadyRegistered = 1409;  // ERROR_HOTKEY_ALREADY_REGISTERED
constexpr win::DWORD kNotRegistered = 1419;      // ERROR_HOTKEY_NOT_REGISTERED

}  // namespace

namespace win {

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey) {
  if (hwnd != 0 && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  UINT mods = modifiers & ~MOD_KEYUP;
  Table& t = table();
  kiv::MutexLock guard(t.lock);
  for (auto it = t.keys.begin(); it != t.keys.end(); ++it) {
    if (it->hwnd == hwnd && it->id == id) {
      t.keys.erase(it);
      break;
    }
  }
  for (const HotKey& k : t.keys) {
    if (k.modifiers == mods && k.key == virtualKey) {
      SetLastError(kAlreadyRegistered);
      return FALSE;
    }
  }
  t.keys.push_back({hwnd, id, mods, virtualKey, modifiers & MOD_KEYUP});
  return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
  Table& t = table();
  kiv::MutexLock guard(t.lock);
  for (auto it = t.keys.begin(); it != t.keys.end(); ++it) {
    if (it->hwnd == hwnd && it->id == id) {
      t.keys.erase(it);
      return TRUE;
    }
  }
  SetLastError(kNotRegistered);
  return FALSE;
}

}  // namespace win

namespace kiv::windows {

std::optional<HotKeyClaim> FindHotKey(win::UINT modifiers, win::UINT virtualKey) {
  Table& t = table();
  kiv::MutexLock guard(t.lock);
  win::UINT mods = modifiers & ~win::MOD_KEYUP;
  for (const HotKey& k : t.keys)
    if (k.modifiers == mods && k.key == virtualKey) return HotKeyClaim{k.hwnd, k.id, k.keyUp != 0};
  return std::nullopt;
}

}  // namespace kiv::windows
