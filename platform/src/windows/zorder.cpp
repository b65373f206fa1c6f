// Z-order, relations and coordinates of this process's windows, and the screen's size.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>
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

// The calling thread's own window and its ancestors, nearest first, found without the table's
// lock (a window's parent is fixed at creation); empty when one of them is not the thread's own
// or there are more than it holds. Their rectangles are read with the lock held.
struct OwnChain {
  std::array<const Window*, 8> windows;  // the first count of them
  std::size_t count = 0;

  explicit OwnChain(HWND hwnd) {
    for (HWND h = hwnd; h != 0; h = windows[count - 1]->parent) {
      const Window* w = kiv::wintable::OwnedByCaller(h);
      if (w == nullptr || count == windows.size()) {
        count = 0;
        return;
      }
      windows[count++] = w;
    }
  }
  bool empty() const { return count == 0; }
  // The windows from the index on (the window itself at 0).
  std::span<const Window* const> From(std::size_t index) const {
    return std::span<const Window* const>(windows).subspan(std::min(index, count), count - std::min(index, count));
  }
};

// Adds where the window's client area starts in its parent's client area; the table locked.
void addClientOrigin(const Window& w, POINT& out) {
  const kiv::windows::FrameInsets frame = kiv::windows::FrameFor(w.style, w.parent == 0);
  out.x += w.bounds.left + frame.left;
  out.y += w.bounds.top + frame.top;
}

// Where the window's client area starts on the screen; the table locked by the caller. The
// windows of a chain of the caller's own are taken from it, the others looked up.
bool originLocked(kiv::wintable::Table& t, HWND hwnd, std::span<const Window* const> own, POINT& out) {
  out = POINT{};
  if (!own.empty()) {
    for (const Window* w : own) addClientOrigin(*w, out);
    return true;
  }
  for (HWND h = hwnd; h != 0;) {
    const Window* w = kiv::wintable::Lookup(t, h);
    if (w == nullptr) return false;
    addClientOrigin(*w, out);
    h = w->parent;
  }
  return true;
}

// Calls use(window) with the table locked and returns its result, as WithWindow does; a window
// of the calling thread is found before the lock, without a search.
template <class T, class Use>
T withWindow(HWND hwnd, Window* own, T missing, Use&& use) {
  if (own == nullptr) return kiv::wintable::WithWindow(hwnd, missing, std::forward<Use>(use));
  std::lock_guard guard(kiv::wintable::Get().lock);
  return use(*own);
}
template <class T, class Use>
T withWindow(HWND hwnd, T missing, Use&& use) {
  return withWindow(hwnd, kiv::wintable::OwnedByCaller(hwnd), missing, std::forward<Use>(use));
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
Placement placeLocked(Window& w, int x, int y, int width, int height) {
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
  if (p.topLevel && (p.moved || p.sized)) kiv::winreg::PublishOwn();
  if (p.moved) SendMessage(hwnd, WM_MOVE, 0, packed(p.client.x, p.client.y));
  if (p.sized) SendMessage(hwnd, WM_SIZE, 0, packed(p.clientSize.x, p.clientSize.y));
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

// SetWindowPos's change of the window's place in the z-order and of its rectangle, in one step;
// the table locked by the caller. topLevelMoved (when given) tells whether a top-level window
// moved in the z-order.
Placement placeInTable(kiv::wintable::Table& t, Window& w, const kiv::windows::WindowPos& p, bool* topLevelMoved = nullptr) {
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

bool ChildrenBeginWith(win::HWND parent, std::span<const win::HWND> first) {
  return withWindow(parent, false, [first](Window& w) {
    return w.children.size() >= first.size() && std::equal(first.begin(), first.end(), w.children.begin());
  });
}

bool WindowRectIn(win::HWND hwnd, win::HWND to, win::RECT* rect) {
  if (rect == nullptr) return false;
  if (const Window* own = kiv::wintable::OwnedByCaller(hwnd); own != nullptr && to != 0 && own->parent == to) {
    std::lock_guard guard(kiv::wintable::Get().lock);
    *rect = own->bounds;  // a child keeps its place in its parent's client area
    return true;
  }
  if (!win::GetWindowRect(hwnd, rect)) return false;
  win::MapWindowPoints(0, to, reinterpret_cast<POINT*>(rect), 2);
  return true;
}

bool SetWindowPositions(std::span<const WindowPos> batch) {
  // Child windows of the calling thread are placed under one lock; any other window (another
  // thread's, a top-level one, one to be shown or hidden) takes the batch one SetWindowPos at a time.
  constexpr std::size_t kInOneStep = 16;
  std::array<Window*, kInOneStep> own;  // the first batch.size() of them filled
  bool oneStep = batch.size() <= kInOneStep;
  for (std::size_t i = 0; oneStep && i < batch.size(); ++i) {
    own[i] = kiv::wintable::OwnedByCaller(batch[i].hwnd);
    oneStep = own[i] != nullptr && own[i]->parent != 0 && (batch[i].flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) == 0;
  }
  if (!oneStep) {
    bool all = true;
    for (const WindowPos& p : batch) all = SetWindowPos(p.hwnd, p.insertAfter, p.x, p.y, p.width, p.height, p.flags) && all;
    return all;
  }
  // A child has no frame: its client area's origin and size are its rectangle's, and nothing is
  // published. What changed is told once the table is unlocked.
  struct Told {
    bool moved;
    bool sized;
    LPARAM place;  // as WM_MOVE carries it
    LPARAM size;   // as WM_SIZE carries it
  };
  std::array<Told, kInOneStep> told;
  {
    auto& t = kiv::wintable::Get();
    std::lock_guard guard(t.lock);
    for (std::size_t i = 0; i < batch.size(); ++i) {
      Window& w = *own[i];
      const WindowPos& p = batch[i];
      if ((p.flags & SWP_NOZORDER) == 0) reorderLocked(t, w, p.insertAfter);
      told[i] = {};
      if ((p.flags & (SWP_NOMOVE | SWP_NOSIZE)) == (SWP_NOMOVE | SWP_NOSIZE)) continue;
      const RECT before = w.bounds;
      const bool keepPlace = (p.flags & SWP_NOMOVE) != 0;
      const bool keepSize = (p.flags & SWP_NOSIZE) != 0;
      const int x = keepPlace ? before.left : p.x;
      const int y = keepPlace ? before.top : p.y;
      const int width = std::max(0, keepSize ? before.right - before.left : p.width);
      const int height = std::max(0, keepSize ? before.bottom - before.top : p.height);
      w.bounds = RECT{x, y, x + width, y + height};
      told[i] = {x != before.left || y != before.top,
                 width != before.right - before.left || height != before.bottom - before.top, packed(x, y),
                 packed(width, height)};
    }
  }
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (told[i].moved) SendMessage(batch[i].hwnd, WM_MOVE, 0, told[i].place);
    if (told[i].sized) SendMessage(batch[i].hwnd, WM_SIZE, 0, told[i].size);
  }
  return true;
}

}  // namespace kiv::windows

namespace win {

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  Window* own = kiv::wintable::OwnedByCaller(hwnd);
  if (own == nullptr && hwnd != 0 && !kiv::winreg::IsOwn(hwnd) && kiv::winreg::FindTopLevel(hwnd))
    return moveForeign(hwnd, insertAfter, x, y, flags);
  // The place in the z-order and the rectangle change in one step.
  struct Done {
    bool found = false;
    bool topLevelMoved = false;
    Placement placed;
  };
  const Done done = withWindow(hwnd, own, Done{}, [&](Window& w) {
    Done d{true, false, {}};
    d.placed = placeInTable(kiv::wintable::Get(), w, {hwnd, insertAfter, x, y, width, height, flags}, &d.topLevelMoved);
    return d;
  });
  if (!done.found) return FALSE;
  if (done.topLevelMoved && !done.placed.moved && !done.placed.sized) kiv::winreg::PublishOwn();  // else tellPlaced does
  tellPlaced(hwnd, done.placed);
  if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(hwnd, SW_SHOW);
  if ((flags & SWP_HIDEWINDOW) != 0) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  const std::optional<Placement> placed = withWindow(hwnd, std::optional<Placement>(), [&](Window& w) {
    return std::optional(placeLocked(w, x, y, width, height));
  });
  if (!placed) return FALSE;
  tellPlaced(hwnd, *placed);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  const OwnChain own(hwnd);
  if (own.empty() && hwnd != 0 && !kiv::winreg::IsOwn(hwnd)) {
    if (auto top = kiv::winreg::FindTopLevel(hwnd)) {
      if (!rect) return FALSE;
      *rect = top->bounds;
      return TRUE;
    }
  }
  auto& t = kiv::wintable::Get();
  std::lock_guard guard(t.lock);
  const Window* w = own.empty() ? kiv::wintable::Lookup(t, hwnd) : own.windows[0];
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!rect) return FALSE;
  // Children keep their place in the parent's client area; the result is on the screen.
  POINT origin{};
  if (!originLocked(t, w->parent, own.From(1), origin)) origin = POINT{};
  *rect = RECT{w->bounds.left + origin.x, w->bounds.top + origin.y, w->bounds.right + origin.x,
               w->bounds.bottom + origin.y};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  return withWindow(hwnd, FALSE, [rect](Window& w) {
    if (!rect) return FALSE;
    const kiv::windows::FrameInsets frame = kiv::windows::FrameFor(w.style, w.parent == 0);
    *rect = RECT{0, 0, std::max(0, w.bounds.right - w.bounds.left - frame.left - frame.right),
                 std::max(0, w.bounds.bottom - w.bounds.top - frame.top - frame.bottom)};
    return TRUE;
  });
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
  const OwnChain ownFrom(from);
  const OwnChain ownTo(to);
  POINT a{};
  POINT b{};
  {
    auto& t = kiv::wintable::Get();
    std::lock_guard guard(t.lock);
    if ((from != 0 && !originLocked(t, from, ownFrom.From(0), a)) || (to != 0 && !originLocked(t, to, ownTo.From(0), b))) {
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
