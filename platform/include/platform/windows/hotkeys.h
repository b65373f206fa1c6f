// Hot keys: a key (with modifiers) claimed by one window of the process; the key driver posts
// WM_HOTKEY to that window instead of delivering the key.
#pragma once

#include <optional>

#include "platform/windows/messages.h"
#include "platform/base/types.h"

namespace win {

inline constexpr UINT MOD_ALT = 0x0001;
inline constexpr UINT MOD_CONTROL = 0x0002;
inline constexpr UINT MOD_SHIFT = 0x0004;
inline constexpr UINT MOD_WIN = 0x0008;
inline constexpr UINT MOD_KEYUP = 0x1000;

// ERROR_HOTKEY_ALREADY_REGISTERED when the key is claimed already; a second registration of
// the same (window, id) replaces the first, as Windows does.
BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT virtualKey);
// ERROR_HOTKEY_NOT_REGISTERED for an unknown (window, id).
BOOL UnregisterHotKey(HWND hwnd, int id);

}  // namespace win

namespace kiv::windows {

struct HotKeyClaim {
  win::HWND hwnd;
  int id;
  bool onRelease = false;  // claimed with MOD_KEYUP: the release is reported too
};

// The window and id that claimed the key, if any (MOD_KEYUP is not part of the match).
std::optional<HotKeyClaim> FindHotKey(win::UINT modifiers, win::UINT virtualKey);

}  // namespace kiv::windows
