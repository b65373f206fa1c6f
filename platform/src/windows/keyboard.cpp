#include "platform/windows/keyboard.h"

#include <array>
#include <atomic>
#include <mutex>

#include "platform/machine/machine.h"
#include "platform/windows/hotkeys.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "wintable/window_registry.h"

namespace kiv::keyboard {
namespace {

constexpr win::BYTE kShift = 0x10;
constexpr win::BYTE kControl = 0x11;
constexpr win::BYTE kAlt = 0x12;

struct SymbolKey {
  char symbol;
  win::BYTE virtualKey;
  bool shift;
};

// The printable symbols of the terminal's two layouts: 32 rows each, one per ASCII symbol.
constexpr std::array<SymbolKey, 32> kUs{{
    {'!', 0x31, true},  {'"', 0xDE, true},  {'#', 0x33, true},  {'$', 0x34, true},  {'%', 0x35, true},
    {'&', 0x37, true},  {'\'', 0xDE, false}, {'(', 0x39, true},  {')', 0x30, true},  {'*', 0x38, true},
    {'+', 0xBB, true},  {',', 0xBC, false}, {'-', 0xBD, false}, {'.', 0xBE, false}, {'/', 0xBF, false},
    {':', 0xBA, true},  {';', 0xBA, false}, {'<', 0xBC, true},  {'=', 0xBB, false}, {'>', 0xBE, true},
    {'?', 0xBF, true},  {'@', 0x32, true},  {'[', 0xDB, false}, {'\\', 0xDC, false}, {']', 0xDD, false},
    {'^', 0x36, true},  {'_', 0xBD, true},  {'`', 0xC0, false}, {'{', 0xDB, true},  {'|', 0xDC, true},
    {'}', 0xDD, true},  {'~', 0xC0, true},
}};
constexpr std::array<SymbolKey, 32> kJapanese{{
    {'!', 0x31, true},  {'"', 0x32, true},  {'#', 0x33, true},  {'$', 0x34, true},  {'%', 0x35, true},
    {'&', 0x36, true},  {'\'', 0x37, true}, {'(', 0x38, true},  {')', 0x39, true},  {'*', 0xDE, true},
    {'+', 0xBA, true},  {',', 0xBC, false}, {'-', 0xBD, false}, {'.', 0xBE, false}, {'/', 0xBF, false},
    {':', 0xDE, false}, {';', 0xBA, false}, {'<', 0xBC, true},  {'=', 0xBD, true},  {'>', 0xBE, true},
    {'?', 0xBF, true},  {'@', 0xC0, false}, {'[', 0xDB, false}, {'\\', 0xDC, false}, {']', 0xDD, false},
    {'^', 0xBB, false}, {'_', 0xBB, true},  {'`', 0xC0, true},  {'{', 0xDB, true},  {'|', 0xDC, true},
    {'}', 0xDD, true},  {'~', 0x30, true},
}};

const std::array<SymbolKey, 32>& TableOf(Layout layout) { return layout == Layout::Japanese ? kJapanese : kUs; }

struct Keyboard {
  std::array<std::atomic<bool>, 256> down{};
  std::mutex journalLock;
  std::vector<Event> journal;
};

Keyboard& keyboard() {
  static Keyboard* k = new Keyboard;  // never destroyed: driver threads may type during teardown
  return *k;
}

bool IsDown(win::BYTE key) { return keyboard().down[key].load(std::memory_order_acquire); }

win::UINT HeldModifiers() {
  win::UINT mods = 0;
  if (IsDown(kAlt)) mods |= win::MOD_ALT;
  if (IsDown(kControl)) mods |= win::MOD_CONTROL;
  if (IsDown(kShift)) mods |= win::MOD_SHIFT;
  return mods;
}

// The character a key makes with the keys now held; 0 for none.
char16_t CharacterOf(win::BYTE key) {
  const bool shift = IsDown(kShift);
  if (IsDown(kControl) || IsDown(kAlt)) return 0;
  switch (key) {
    case 0x08: case 0x09: case 0x0D: case 0x1B: return key;
    case 0x20: return u' ';
    default: break;
  }
  if (key >= 'A' && key <= 'Z') return shift ? key : static_cast<char16_t>(key - 'A' + 'a');
  const Layout layout = machine::Current().langId == 0x0411 ? Layout::Japanese : Layout::Us;
  for (const SymbolKey& row : TableOf(layout))
    if (row.virtualKey == key && row.shift == shift) return static_cast<char16_t>(row.symbol);
  if (key >= '0' && key <= '9' && !shift) return key;
  return 0;
}

win::HWND KeyTarget() {
  if (const win::HWND foreground = win::GetForegroundWindow()) return foreground;
  for (const wintable::TopLevel& window : wintable::AllTopLevel())
    if (wintable::IsOwn(window.hwnd) && win::IsWindowVisible(window.hwnd)) return window.hwnd;
  return 0;
}

void Deliver(win::BYTE key, bool up) {
  const win::UINT mods = HeldModifiers();
  if (const auto claim = kiv::windows::FindHotKey(mods, key)) {
    if (!up || claim->onRelease) {
      const win::UINT low = up ? (mods | win::MOD_KEYUP) : mods;
      win::PostMessage(claim->hwnd, win::WM_HOTKEY, static_cast<win::WPARAM>(claim->id),
                       static_cast<win::LPARAM>(low | (static_cast<win::UINT>(key) << 16)));
    }
    return;
  }
  const win::HWND target = KeyTarget();
  if (target == 0) return;
  if (up) {
    win::PostMessage(target, win::WM_KEYUP, key, static_cast<win::LPARAM>(0xC0000001u));
    return;
  }
  win::PostMessage(target, win::WM_KEYDOWN, key, 1);
  if (const char16_t c = CharacterOf(key)) win::PostMessage(target, win::WM_CHAR, c, 1);
}

void Change(win::BYTE key, bool down) {
  keyboard().down[key].store(down, std::memory_order_release);
  Deliver(key, !down);
}

}  // namespace

std::vector<Event> Journal() {
  Keyboard& k = keyboard();
  std::lock_guard guard(k.journalLock);
  return k.journal;
}

void ClearJournal() {
  Keyboard& k = keyboard();
  std::lock_guard guard(k.journalLock);
  k.journal.clear();
}

void DeviceKey(win::BYTE virtualKey, bool down) { Change(virtualKey, down); }

void Reset() {
  for (auto& key : keyboard().down) key.store(false);
  ClearJournal();
}

std::optional<Stroke> StrokeOf(char symbol, Layout layout) {
  for (const SymbolKey& row : TableOf(layout))
    if (row.symbol == symbol) return Stroke{row.virtualKey, row.shift};
  return std::nullopt;
}

}  // namespace kiv::keyboard

namespace win {

void keybd_event(BYTE virtualKey, BYTE scanCode, DWORD flags, DWORD) {
  auto& k = kiv::keyboard::keyboard();
  {
    std::lock_guard guard(k.journalLock);
    k.journal.push_back({virtualKey, scanCode, flags});
  }
  kiv::keyboard::Change(virtualKey, (flags & KEYEVENTF_KEYUP) == 0);
}

std::int16_t GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  return kiv::keyboard::IsDown(static_cast<BYTE>(virtualKey)) ? static_cast<std::int16_t>(0x8000) : 0;
}

}  // namespace win
