// The keyboard driver: keyboard events sent by programs, the asynchronous key state, the
// keyboard layouts, and a journal of the events programs sent (what a test checks of a program
// that types).
//
// An event updates the key's asynchronous state and is delivered as the key would be: a key
// claimed as a hot key (with the modifiers now held) posts WM_HOTKEY to its claimant, lParam =
// modifiers | key << 16, on the press, and on the release too when it was claimed with
// MOD_KEYUP (lParam's low word then holds MOD_KEYUP). Any other key posts WM_KEYDOWN, followed
// by WM_CHAR with the character the key makes in the machine's layout (Japanese for language
// 0x0411, else US), or WM_KEYUP, to the foreground window, or, when there is none, to this
// process's most recent visible top-level window; with neither the key goes nowhere.
//
// The state, the journal and the delivery belong to the process, as the terminal's programs
// reach their own windows through it.
#pragma once

#include <optional>
#include <vector>

#include "platform/base/types.h"

namespace win {

inline constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
inline constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
inline constexpr DWORD KEYEVENTF_SILENT = 0x0004;  // no key click

inline constexpr UINT VK_LWIN = 0x5B;

void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, DWORD extraInfo);
// The high bit (0x8000) while the key is down.
std::int16_t GetAsyncKeyState(int virtualKey);

}  // namespace win

namespace kiv::keyboard {

// One keybd_event call as it was made.
struct Event {
  win::BYTE virtualKey = 0;
  win::BYTE scanCode = 0;
  win::DWORD flags = 0;
  bool operator==(const Event&) const = default;
};

std::vector<Event> Journal();
void ClearJournal();

// A key of the device itself (a scanner's trigger): changes the key state and is delivered as
// an event would be, but is no program's event and stays out of the journal.
void DeviceKey(win::BYTE virtualKey, bool down);

// Tests: every key up, the journal empty.
void Reset();

enum class Layout { Us, Japanese };

// The key that types a printable ASCII symbol (not a letter, digit or blank) in a layout.
struct Stroke {
  win::BYTE virtualKey = 0;
  bool shift = false;
};
std::optional<Stroke> StrokeOf(char symbol, Layout layout);

}  // namespace kiv::keyboard
