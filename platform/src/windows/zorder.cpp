// Z-order, relations and coordinates of this process's windows, and the screen's size.
#include <algorithm>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "windows/window_registry.h"
#include "windows/window_table.h"

namespace {

using namespace win;
using kiv::wintable::Window;

constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;

// Top-level windows of this process, nearest the top first; the table locked by the caller.
std::vector<HWND> topLevelLocked(kiv::wintable::Table& t) {
  std::vector<const Window*> own;
  for (const auto& [h, w] : t.windows)
    if (w->parent == 0) own.push_back(w.get());
  std::sort(own.begin(), own.end(), [](const Window* a, const Window* b) { return a->zOrder > b->zOrder; });
  std::vector<HWND> out;
  for (const Window* w : own) out.push_back(w->hwnd);
  return out;
}

// IsChild for windows of other threads, under the table's lock; out of line, so that IsChild's
// walk through the caller's own windows stays lean.
[[gnu::noinline]] BOOL isChildLocked(HWND parent, HWND hwnd) {
  auto& t = kiv::wintable::Get();
  std::lock_guard guard(t.lock);
  const Window* w = kiv::wintable::Lookup(t, hwnd);
  while (w != nullptr && w->parent != 0) {
    if (w->parent == parent) return TRUE;
    w = kiv::wintable::Lookup(t, w->parent);
  }
  return FALSE;
}

// Where the window's client area starts on the screen.
bool originLocked(kiv::wintable::Table& t, HWND hwnd, POINT& out) {
  out = POINT{};
  for (HWND h = hwnd; h != 0;) {
    const Window* w = kiv::wintable::Lookup(t, h);
    if (w == nullptr) return false;
    const kiv::windows::FrameInsets frame = kiv::windows::FrameFor(w->style, w->parent == 0);
    out.x += w->bounds.left + frame.left;
    out.y += w->bounds.top + frame.top;
    h = w->parent;
  }
  return true;
}

// Moves the window in the z-order; the table locked by the caller. True when a top-level
// window moved (the process's published list changes).
bool reorderLocked(kiv::wintable::Table& t, Window& w, HWND insertAfter) {
  const HWND hwnd = w.hwnd;
  if (w.parent == 0) {
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) w.zOrder = kiv::winreg::NextZOrder();
    if (insertAfter == HWND_BOTTOM) {
      std::int64_t lowest = w.zOrder;
      for (const auto& [h, other] : t.windows)
        if (other->parent == 0) lowest = std::min(lowest, other->zOrder);
      w.zOrder = lowest - 1;
    }
    return true;
  }
  Window* p = kiv::wintable::Lookup(t, w.parent);
  if (p == nullptr) return false;
  auto& order = p->children;
  if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST &&
      insertAfter != HWND_BOTTOM && std::find(order.begin(), order.end(), insertAfter) == order.end())
    return false;  // not a sibling
  std::erase(order, hwnd);
  if (insertAfter == HWND_BOTTOM) {
    order.push_back(hwnd);
  } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    order.insert(order.begin(), hwnd);
  } else {
    order.insert(std::find(order.begin(), order.end(), insertAfter) + 1, hwnd);
  }
  return false;
}

// Another process's top-level window: its own thread moves it, as ShowWindow has it shown.
BOOL moveForeign(HWND hwnd, HWND insertAfter, int x, int y, UINT flags) {
  if ((flags & SWP_NOSIZE) == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  WORD order = 0;
  if (insertAfter == HWND_BOTTOM) order = 1;
  if (insertAfter == HWND_TOPMOST) order = 2;
  if (insertAfter == HWND_NOTOPMOST) order = 3;
  if ((flags & SWP_NOZORDER) == 0 && order == 0 && insertAfter != HWND_TOP) {
    SetLastError(ERROR_NOT_SUPPORTED);  // another window as the place: not across processes
    return FALSE;
  }
  DWORD done = 0;
  const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(flags), order);
  const LPARAM lParam = MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y));
  if (!SendMessageTimeout(hwnd, kiv::windows::kMoveFromAnotherProcess, wParam, lParam, SMTO_ABORTIFHUNG,
                          kiv::windows::kShowFromAnotherProcessTimeoutMs, &done))
    return FALSE;
  return done != 0 ? TRUE : FALSE;
}

}  // namespace

namespace kiv::windows {

std::vector<win::HWND> OwnTopLevel() {
  auto& t = kiv::wintable::Get();
  std::lock_guard guard(t.lock);
  return topLevelLocked(t);
}

std::vector<win::HWND> ChildrenOf(win::HWND parent) {
  auto& t = kiv::wintable::Get();
  std::lock_guard guard(t.lock);
  const Window* w = kiv::wintable::Lookup(t, parent);
  return w != nullptr ? w->children : std::vector<win::HWND>();
}

}  // namespace kiv::windows

namespace win {

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  if (hwnd != 0 && !kiv::wintable::OwnedByCaller(hwnd) && !kiv::winreg::IsOwn(hwnd) && kiv::winreg::FindTopLevel(hwnd))
    return moveForeign(hwnd, insertAfter, x, y, flags);
  RECT bounds;
  bool topLevelMoved = false;
  {
    auto& t = kiv::wintable::Get();
    std::lock_guard guard(t.lock);
    Window* w = kiv::wintable::Lookup(t, hwnd);
    if (w == nullptr) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    bounds = w->bounds;
    if ((flags & SWP_NOZORDER) == 0) topLevelMoved = reorderLocked(t, *w, insertAfter);
  }
  if (topLevelMoved) kiv::winreg::PublishOwn();
  if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
    const int left = (flags & SWP_NOMOVE) != 0 ? bounds.left : x;
    const int top = (flags & SWP_NOMOVE) != 0 ? bounds.top : y;
    const int w = (flags & SWP_NOSIZE) != 0 ? bounds.right - bounds.left : width;
    const int h = (flags & SWP_NOSIZE) != 0 ? bounds.bottom - bounds.top : height;
    MoveWindow(hwnd, left, top, w, h, (flags & SWP_NOREDRAW) == 0);
  }
  if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(hwnd, SW_SHOW);
  if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

HWND GetWindow(HWND hwnd, UINT command) {
  auto& t = kiv::wintable::Get();
  std::lock_guard guard(t.lock);
  const Window* w = kiv::wintable::Lookup(t, hwnd);
  if (w == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (command == GW_CHILD) return w->children.empty() ? 0 : w->children.front();
  if (command == GW_OWNER) return w->owner;
  std::vector<HWND> topLevel;  // a child's siblings are read in place
  const Window* parent = w->parent != 0 ? kiv::wintable::Lookup(t, w->parent) : nullptr;
  if (w->parent == 0) topLevel = topLevelLocked(t);
  const std::vector<HWND>& siblings = parent != nullptr ? parent->children : topLevel;
  if (siblings.empty()) return 0;
  const auto at = std::find(siblings.begin(), siblings.end(), hwnd);
  switch (command) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return at == siblings.end() || at + 1 == siblings.end() ? 0 : *(at + 1);
    case GW_HWNDPREV: return at == siblings.end() || at == siblings.begin() ? 0 : *(at - 1);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

BOOL IsChild(HWND parent, HWND hwnd) {
  // Up through the calling thread's own windows without the lock, the rest of the way under it.
  for (const Window* own = kiv::wintable::OwnedByCaller(hwnd); own != nullptr; own = kiv::wintable::OwnedByCaller(hwnd)) {
    if (own->parent == 0) return FALSE;
    if (own->parent == parent) return TRUE;
    hwnd = own->parent;
  }
  return isChildLocked(parent, hwnd);
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a;
  POINT b;
  {
    auto& t = kiv::wintable::Get();
    std::lock_guard guard(t.lock);
    if ((from != 0 && !originLocked(t, from, a)) || (to != 0 && !originLocked(t, to, b))) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  const int dx = a.x - b.x;
  const int dy = a.y - b.y;
  for (UINT i = 0; points != nullptr && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL ScreenToClient(HWND hwnd, POINT* point) { return MapWindowPoints(0, hwnd, point, 1) != 0 || IsWindow(hwnd) ? TRUE : FALSE; }
BOOL ClientToScreen(HWND hwnd, POINT* point) { return MapWindowPoints(hwnd, 0, point, 1) != 0 || IsWindow(hwnd) ? TRUE : FALSE; }

BOOL SystemParametersInfo(UINT action, UINT, void* out, UINT) {
  if (action != SPI_GETWORKAREA || out == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *static_cast<RECT*>(out) = RECT{0, 0, kScreenWidth, kScreenHeight};
  return TRUE;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return kScreenWidth;
    case SM_CYSCREEN: return kScreenHeight;
    default: return 0;
  }
}

}  // namespace win
