// The keyboard: virtual-key codes, their names, and key input as the terminal's keyboard driver
// makes it. A key press posts WM_KEYDOWN, the character the key makes (WM_CHAR) and WM_KEYUP
// to the thread's input target; a key claimed as a hot key posts WM_HOTKEY to its claimant
// instead. TranslateMessage makes no characters: the driver posts them itself.
#pragma once

#include <optional>
#include <string_view>

#include "platform/base/types.h"

namespace win {

inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_CLEAR = 0x0C;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F2 = 0x71;
inline constexpr UINT VK_F3 = 0x72;
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_F5 = 0x74;
inline constexpr UINT VK_F6 = 0x75;
inline constexpr UINT VK_F7 = 0x76;
inline constexpr UINT VK_F8 = 0x77;
inline constexpr UINT VK_F9 = 0x78;
inline constexpr UINT VK_F10 = 0x79;
inline constexpr UINT VK_F11 = 0x7A;
inline constexpr UINT VK_F12 = 0x7B;
inline constexpr UINT VK_F24 = 0x87;

}  // namespace win

namespace kiv::keys {

// The calling thread's top-most visible and enabled top-level window: the one a person would
// be answering (a box over its screen); 0 when it has none.
win::HWND ActiveWindow();
// The calling thread's focus window, else its active window; 0 when it has neither.
win::HWND InputTarget();

// One key pressed and released. False when no window takes input.
bool PressKey(win::UINT virtualKey);
// Every character of the text typed, each as its key makes it (letters and digits with their
// key codes, other characters as characters only; a surrogate pair as two WM_CHARs).
bool TypeText(u16v text);

// "Enter", "Escape", "Up", "F1", "Clear", "A", "5", ... (letter case ignored).
std::optional<win::UINT> KeyFromName(std::string_view name);

}  // namespace kiv::keys
