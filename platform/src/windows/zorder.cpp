// Z-order, relations and coordinates of this process's windows, and the screen's size.
#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "wintable/window_registry.h"
#include "wintable/window_table.h"

namespace {

using namespace win;
using kiv::wintable::Window;

constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 320;

// Top-level windows of this process, nearest the top first; the table locked by the caller.
std::vector<HWND> topLevelLocked(kiv::wintable::Table& t) KIV_TABLE_LOCKED {
  std::vector<const Window*> own;
  for (const auto& [h, w] : t.windows)
    if (w->parent == 0) own.push_back(w.get());
  std::sort(own.begin(), own.end(), [](const Window* a, const Window* b) KIV_TABLE_LOCKED { return a->zOrder > b->zOrder; });
  std::vector<HWND> out;
  for (const Window* w : own) out.push_back(w->hwnd);
  return out;
}

// Adds where the window's client area starts in its parent's client area; the table locked.
void addClientOrigin(const Window& w, POINT& out) KIV_TABLE_LOCKED {
  const kiv::windows::FrameInsets frame = kiv::windows::FrameFor(w.style, w.parent == 0);
  out.x += w.bounds.left + frame.left;
  out.y += w.bounds.top + frame.top;
}

// Where the window's client area starts on the screen; the table locked by the caller.
bool originLocked(kiv::wintable::Table& t, HWND hwnd, POINT& out) KIV_TABLE_LOCKED {
  out = POINT{};
  for (HWND h = hwnd; h != 0;) {
    const Window* w = kiv::wintable::Lookup(t, h);
    if (w == nullptr) return false;
    addClientOrigin(*w, out);
    h = w->parent;
  }
  return true;
}

// What a window's new rectangle changed: told to the window once the table is unlocked.
// (Plain data: a batch keeps an array of them that only its used entries fill.)
struct Placement {
  bool topLevel;
  bool moved;
  bool sized;
  POINT client;      // the client area's origin, as WM_MOVE carries it
  POINT clientSize;  // and its width and height, as WM_SIZE carries them
};

// Gives the window its rectangle in its parent's client area; the table locked by the caller.
Placement placeLocked(Window& w, int x, int y, int width, int height) KIV_TABLE_LOCKED {
  const RECT now{x, y, x + std::max(0, width), y + std::max(0, height)};
  const RECT before = std::exchange(w.bounds, now);
  Placement p{};
  p.topLevel = w.parent == 0;
  p.moved = before.left != now.left || before.top != now.top;
  p.sized = before.right - before.left != now.right - now.left || before.bottom - before.top != now.bottom - now.top;
  // Only a top-level window has a frame: a child (every control) needs no look at its style.
  const kiv::windows::FrameInsets frame = p.topLevel ? kiv::windows::FrameFor(w.style, true) : kiv::windows::FrameInsets{};
  p.client = POINT{x + frame.left, y + frame.top};
  p.clientSize = POINT{std::max(0, now.right - now.left - frame.left - frame.right),
                      std::max(0, now.bottom - now.top - frame.top - frame.bottom)};
  return p;
}

LPARAM packed(int low, int high) {
  return static_cast<LPARAM>((static_cast<DWORD>(high) & 0xFFFF) << 16 | (static_cast<DWORD>(low) & 0xFFFF));
}

// Tells the window what its new rectangle changed, as Windows does once a move is done: WM_MOVE
// with its client area's origin, WM_SIZE with its client area's size; nothing for a rectangle
// that stayed as it was. A top-level window's new place is published first.
void tellPlaced(HWND hwnd, const Placement& p) {
  if (p.topLevel && (p.moved || p.sized)) kiv::wintable::PublishOwn();
  if (p.moved) SendMessage(hwnd, WM_MOVE, 0, packed(p.client.x, p.client.y));
  if (p.sized) SendMessage(hwnd, WM_SIZE, 0, packed(p.clientSize.x, p.clientSize.y));
}

// Moves the window in the z-order; the table locked by the caller. True when a top-level
// window moved (the process's published list changes).
bool reorderLocked(kiv::wintable::Table& t, Window& w, HWND insertAfter) KIV_TABLE_LOCKED {
  const HWND hwnd = w.hwnd;
  if (w.parent == 0) {
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST) w.zOrder = kiv::wintable::NextZOrder();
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

// SetWindowPos's change of the window's place in the z-order and of its rectangle, in one step;
// the table locked by the caller. topLevelMoved (when given) tells whether a top-level window
// moved in the z-order.
Placement placeInTable(kiv::wintable::Table& t, Window& w, const kiv::windows::WindowPos& p,
                       bool* topLevelMoved = nullptr) KIV_TABLE_LOCKED {
  if ((p.flags & SWP_NOZORDER) == 0) {
    const bool moved = reorderLocked(t, w, p.insertAfter);
    if (topLevelMoved != nullptr) *topLevelMoved = moved;
  }
  if ((p.flags & (SWP_NOMOVE | SWP_NOSIZE)) == (SWP_NOMOVE | SWP_NOSIZE)) return Placement{};
  const RECT& b = w.bounds;
  const bool keepPlace = (p.flags & SWP_NOMOVE) != 0;
  const bool keepSize = (p.flags & SWP_NOSIZE) != 0;
  return placeLocked(w, keepPlace ? b.left : p.x, keepPlace ? b.top : p.y, keepSize ? b.right - b.left : p.width,
                     keepSize ? b.bottom - b.top : p.height);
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
  if (!SendMessageTimeout(hwnd, kiv::messages::kMoveFromAnotherProcess, wParam, lParam, SMTO_ABORTIFHUNG,
                          kiv::windows::kShowFromAnotherProcessTimeoutMs, &done))
    return FALSE;
  return done != 0 ? TRUE : FALSE;
}

}  // namespace

namespace kiv::windows {

std::vector<win::HWND> OwnTopLevel() {
  kiv::MutexLock guard(kiv::wintable::g_lock);
  return topLevelLocked(kiv::wintable::Get());
}

std::vector<win::HWND> ChildrenOf(win::HWND parent) {
  kiv::MutexLock guard(kiv::wintable::g_lock);
  const Window* w = kiv::wintable::Lookup(kiv::wintable::Get(), parent);
  return w != nullptr ? w->children : std::vector<win::HWND>();
}

bool ChildrenBeginWith(win::HWND parent, std::span<const win::HWND> first) {
  return kiv::wintable::WithWindow(parent, false, [first](Window& w) KIV_TABLE_LOCKED {
    return w.children.size() >= first.size() && std::equal(first.begin(), first.end(), w.children.begin());
  });
}

bool WindowRectIn(win::HWND hwnd, win::HWND to, win::RECT* rect) {
  if (rect == nullptr) return false;
  if (const auto w = kiv::wintable::Find(hwnd); w != nullptr && to != 0 && w->parent == to) {
    kiv::MutexLock guard(kiv::wintable::g_lock);
    *rect = w->bounds;  // a child keeps its place in its parent's client area
    return true;
  }
  if (!win::GetWindowRect(hwnd, rect)) return false;
  win::MapWindowPoints(0, to, reinterpret_cast<POINT*>(rect), 2);
  return true;
}

bool SetWindowPositions(std::span<const WindowPos> batch) {
  bool all = true;
  for (const WindowPos& p : batch) all = SetWindowPos(p.hwnd, p.insertAfter, p.x, p.y, p.width, p.height, p.flags) && all;
  return all;
}

}  // namespace kiv::windows

namespace win {

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  if (hwnd != 0 && !kiv::wintable::IsOwn(hwnd) && kiv::wintable::FindTopLevel(hwnd))
    return moveForeign(hwnd, insertAfter, x, y, flags);
  // The place in the z-order and the rectangle change in one step.
  struct Done {
    bool found = false;
    bool topLevelMoved = false;
    Placement placed;
  };
  const Done done = kiv::wintable::WithWindow(hwnd, Done{}, [&](Window& w) KIV_TABLE_LOCKED {
    Done d{true, false, {}};
    d.placed = placeInTable(kiv::wintable::Get(), w, {hwnd, insertAfter, x, y, width, height, flags}, &d.topLevelMoved);
    return d;
  });
  if (!done.found) return FALSE;
  if (done.topLevelMoved && !done.placed.moved && !done.placed.sized) kiv::wintable::PublishOwn();  // else tellPlaced does
  tellPlaced(hwnd, done.placed);
  if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(hwnd, SW_SHOW);
  if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  const std::optional<Placement> placed = kiv::wintable::WithWindow(hwnd, std::optional<Placement>(), [&](Window& w) KIV_TABLE_LOCKED {
    return std::optional(placeLocked(w, x, y, width, height));
  });
  if (!placed) return FALSE;
  tellPlaced(hwnd, *placed);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (hwnd != 0 && !kiv::wintable::IsOwn(hwnd)) {
    if (auto top = kiv::wintable::FindTopLevel(hwnd)) {
      if (!rect) return FALSE;
      *rect = top->bounds;
      return TRUE;
    }
  }
  kiv::MutexLock guard(kiv::wintable::g_lock);
  auto& t = kiv::wintable::Get();
  const Window* w = kiv::wintable::Lookup(t, hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!rect) return FALSE;
  // Children keep their place in the parent's client area; the result is on the screen.
  POINT origin{};
  if (!originLocked(t, w->parent, origin)) origin = POINT{};
  *rect = RECT{w->bounds.left + origin.x, w->bounds.top + origin.y, w->bounds.right + origin.x,
               w->bounds.bottom + origin.y};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  return kiv::wintable::WithWindow(hwnd, FALSE, [rect](Window& w) KIV_TABLE_LOCKED {
    if (!rect) return FALSE;
    const kiv::windows::FrameInsets frame = kiv::windows::FrameFor(w.style, w.parent == 0);
    *rect = RECT{0, 0, std::max(0, w.bounds.right - w.bounds.left - frame.left - frame.right),
                 std::max(0, w.bounds.bottom - w.bounds.top - frame.top - frame.bottom)};
    return TRUE;
  });
}

HWND GetWindow(HWND hwnd, UINT command) {
  kiv::MutexLock guard(kiv::wintable::g_lock);
  auto& t = kiv::wintable::Get();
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
  kiv::MutexLock guard(kiv::wintable::g_lock);
  auto& t = kiv::wintable::Get();
  const Window* w = kiv::wintable::Lookup(t, hwnd);
  while (w != nullptr && w->parent != 0) {
    if (w->parent == parent) return TRUE;
    w = kiv::wintable::Lookup(t, w->parent);
  }
  return FALSE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a{};
  POINT b{};
  {
    kiv::MutexLock guard(kiv::wintable::g_lock);
    auto& t = kiv::wintable::Get();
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
