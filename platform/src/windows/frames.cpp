// Frames of captioned top-level windows. Their size depends on the system the machine plays:
// systems from 6.2 on draw a thin visible border inside a wide invisible one.
#include "platform/machine/system_info.h"
#include "platform/windows/windows.h"
#include "wintable/window_registry.h"
#include "wintable/window_table.h"

namespace kiv::windows {
namespace {

bool NewStyleFrames() {
  win::OSVERSIONINFO version;
  win::GetVersionEx(&version);
  return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2);
}

}  // namespace

FrameInsets FrameFor(win::DWORD style, bool topLevel) {
  constexpr win::DWORD kFramed = win::WS_CAPTION | win::WS_SYSMENU;
  if (!topLevel || (style & win::WS_CHILD) != 0 || (style & kFramed) != kFramed) return {};
  const bool newStyle = NewStyleFrames();
  const int border = newStyle ? 8 : 3;
  const int caption = newStyle ? 23 : 18;
  return FrameInsets{border, border + caption, border, border, caption, newStyle ? 7 : 0};
}

FrameInsets FrameOf(win::HWND hwnd) {
  if (auto w = kiv::wintable::Find(hwnd)) {
    kiv::MutexLock guard(kiv::wintable::g_lock);
    return FrameFor(w->style, w->parent == 0);
  }
  if (hwnd == 0 || kiv::wintable::IsOwn(hwnd)) return {};
  if (auto t = kiv::wintable::FindTopLevel(hwnd)) return FrameFor(t->style, true);
  return {};
}

}  // namespace kiv::windows
