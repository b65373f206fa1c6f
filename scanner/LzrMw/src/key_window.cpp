// The key-window thread: a hidden window of class "LaserScanner" that the session's trigger keys
// are registered on, and that starts and stops scans on their presses.
#include "lzrreading/key_window.h"
#include "parts.h"
#include "platform/clock/wait.h"
#include "platform/named/events.h"
#include "platform/process/thread.h"
#include "platform/windows/hotkeys.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace kiv::lzrmw {
namespace {

constexpr const char16_t* kClassName = u"LaserScanner";
constexpr std::uint32_t kKeyDown = 0;
constexpr std::uint32_t kKeyUp = win::MOD_KEYUP;

void OnPress() { TriggerPress(CurrentOptions().readMode); }

win::LRESULT KeyWindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  switch (message) {
    case win::WM_CREATE:
      return 0;
    case win::WM_DESTROY:
      win::PostQuitMessage(0);
      return 0;
    case win::WM_HOTKEY:
      Log(15, wParam, static_cast<std::uint32_t>(lParam));
      if (HotKeyEdge(wParam, static_cast<std::uint32_t>(lParam))) OnPress();
      return 0;
    default:
      return win::DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

bool HotKeyEdge(std::uint32_t id, std::uint32_t lParam) {
  Driver& d = D();
  for (std::size_t i = 0; i < kTriggerKeyTable.size(); ++i) {
    if (kTriggerKeyTable[i].id != id) continue;
    switch (lParam & 0xFFFF) {
      case kKeyDown: return d.released[i].exchange(false);  // an auto-repeat finds it pressed
      case kKeyUp: d.released[i] = true; return false;
      default: return false;
    }
  }
  return false;
}

void KeyThreadMain(std::promise<bool>* windowMade) {
  // The terminal's driver waits here until the shell is up; on the host it always is.
  Driver& d = D();
  lzr::RunKeyWindow({kClassName, &KeyWindowProc, d.instance, &d.keyWindow, &d.keyThreadId,
                     [](win::HWND hwnd) {
                       for (const TriggerKey& row : kTriggerKeyTable) win::UnregisterHotKey(hwnd, row.id);
                     }},
                    windowMade);
}

}  // namespace kiv::lzrmw
