// The machine-wide side of windows, kept in <run>/msg:
// - slots: each process that has windows holds an exclusive flock on <slot>.lock for its life
//   and listens on <slot>.sock; a window handle is slot << 20 | counter, so any process of the
//   machine can tell which process a handle belongs to and where to reach it;
// - <slot>.windows: the process's top-level windows (for FindWindow, EnumWindows, broadcasts),
//   rewritten in place under a flock (readers see a whole list), with the process's identity
//   (pid and start time), so that windows of a process that died are never found;
// - foreground: the handle of the foreground window.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace kiv::wintable {

inline constexpr win::UINT kSlotShift = 20;
inline constexpr win::UINT kMaxSlot = 4094;  // keeps handles below 0xFFF00000
inline constexpr win::UINT kCounterMask = (1u << kSlotShift) - 1;

inline win::UINT SlotOf(win::HWND hwnd) { return hwnd >> kSlotShift; }

// This process's slot; the first call claims it and starts listening. 0 on failure.
win::UINT OwnSlot();
// 0 until a window was made.
win::UINT ClaimedSlot();
inline bool IsOwn(win::HWND hwnd) {
  if (hwnd == 0) return false;
  const win::UINT slot = ClaimedSlot();
  return slot != 0 && SlotOf(hwnd) == slot;
}

// A new handle of this process; never one handed out before for this slot (the counter
// continues where the slot's previous process left it). 0 on failure.
win::HWND AllocateHwnd();

// The address to connect to for a slot (a short form when the run directory's path is long).
std::string SocketAddress(win::UINT slot);

struct TopLevel {
  win::HWND hwnd = 0;
  pid_t pid = 0;
  win::DWORD tid = 0;
  win::DWORD style = 0;
  std::int64_t zOrder = 0;
  std::u16string className;
  std::u16string title;
  win::RECT bounds;  // the window rectangle on the screen
};

// Writes this process's current top-level windows.
void PublishOwn();

// The top-level windows of every running process of the machine, nearest the top first.
std::vector<TopLevel> AllTopLevel();
std::optional<TopLevel> FindTopLevel(win::HWND hwnd);

win::HWND ReadForeground();
void WriteForeground(win::HWND hwnd);

// A thread's end: its windows leave the table without messages, and the machine's list.
void ForgetThreadWindows(win::DWORD tid);

// Serves the listening socket of this process's slot, on a thread of its own; false, with the
// socket closed, when it cannot. The cross-process transport installs it.
using ListenerStart = bool (*)(int listenFd);
void SetListenerStart(ListenerStart start);

// A z-order value above every earlier one on this host.
std::int64_t NextZOrder();

}  // namespace kiv::wintable
