#include "platform/windows/windows.h"
#include "platform/windows/window_store.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "platform/base/lasterror.h"
#include "platform/windows/hooks.h"
#include "platform/windows/messages.h"
#include "platform/text/text.h"
#include "platform/process/thread.h"
#include "messages/thread_queue.h"
#include "wintable/window_registry.h"
#include "wintable/window_table.h"

namespace {

using namespace win;
using kiv::wintable::Window;

struct ClassInfo {
  ATOM atom = 0;
  std::u16string name;
  WNDPROC proc = nullptr;
  int extraBytes = 0;
  std::function<kiv::windows::WindowProc()> makeProc;  // a procedure of its own for each window
};

struct Classes {
  std::mutex lock;
  std::map<std::u16string, ClassInfo> byUpperName;
  ATOM nextAtom = 0xC000;
};
Classes& classes() {
  static Classes* c = new Classes;
  return *c;
}

std::u16string textOf(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// Copies text into a caller buffer of maxCount units with its terminator, never cutting a
// surrogate pair; the count copied.
int copyOut(std::u16string_view text, LPWSTR buffer, int maxCount) {
  return kiv::text::CopyFitting(text, buffer, maxCount);
}

std::shared_ptr<Window> ownWindow(HWND hwnd) {
  auto w = kiv::wintable::Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// GetDlgItem's search of the dialog's children: the first with the id.
HWND findDlgItem(HWND dialog, int id) {
  kiv::MutexLock guard(kiv::wintable::g_lock);
  auto& t = kiv::wintable::Get();
  Window* d = kiv::wintable::Lookup(t, dialog);
  if (!d) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  for (HWND c : d->children) {
    const Window* child = kiv::wintable::Lookup(t, c);
    if (child != nullptr && child->id == id) return c;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return 0;
}

bool onCallingThread(const Window& w) { return w.tid == GetCurrentThreadId(); }

// The focus of the calling thread (none for a thread without a queue).
HWND focusOfThisThread() {
  const kiv::messages::ThreadQueue* q = kiv::messages::CurrentQueueIfAny();
  return q != nullptr ? q->focus : 0;
}

// Whether the window is one of this process's.
bool isOwnProcessWindow(HWND hwnd) { return kiv::wintable::Find(hwnd) != nullptr; }

bool isTopLevel(HWND hwnd) {
  auto w = kiv::wintable::Find(hwnd);
  return w && w->parent == 0;
}

void publishIfTopLevel(HWND hwnd) {
  if (isTopLevel(hwnd)) kiv::wintable::PublishOwn();
}

LRESULT callDirect(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  kiv::messages::ForeignScope scope(false, 0);
  return kiv::messages::CallWindow(hwnd, message, wParam, lParam);
}

bool isSelfOrDescendant(HWND candidate, HWND ancestor) {
  kiv::MutexLock guard(kiv::wintable::g_lock);
  auto& t = kiv::wintable::Get();
  for (HWND h = candidate; h != 0;) {
    if (h == ancestor) return true;
    Window* w = kiv::wintable::Lookup(t, h);
    if (!w) return false;
    h = w->parent;
  }
  return false;
}

// What DefWindowProc does for the messages it handles.
[[gnu::noinline]] LRESULT defaultAnswer(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETTEXT:
      return kiv::windows::StoreText(hwnd, textOf(kiv::messages::ParamAs<const char16_t>(lParam))) ? TRUE : FALSE;
    case WM_GETTEXT: {
      // Copied under the lock, straight into the caller's buffer.
      char16_t* buffer = kiv::messages::ParamAs<char16_t>(lParam);
      return kiv::wintable::WithWindow(hwnd, LRESULT(0), [&](Window& w) KIV_TABLE_LOCKED {
        return static_cast<LRESULT>(copyOut(w.title, buffer, static_cast<int>(wParam)));
      });
    }
    case WM_GETTEXTLENGTH:
      return kiv::wintable::WithWindow(hwnd, LRESULT(0), [](Window& w) KIV_TABLE_LOCKED { return static_cast<LRESULT>(w.title.size()); });
    default:
      return 0;
  }
}

HWND createWindow(const kiv::windows::WindowOptions& options, void* param) {
  const bool child = (options.style & WS_CHILD) != 0;
  if (options.parent && !kiv::wintable::Find(options.parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (child && !options.parent) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The window's messages go through its thread's queue: without one there is no window.
  auto queue = kiv::messages::CurrentQueueShared();
  if (!queue) return 0;
  HWND hwnd = kiv::wintable::AllocateHwnd();
  if (!hwnd) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto w = std::make_shared<Window>();
  w->hwnd = hwnd;
  w->tid = queue->tid();
  w->queue = queue;
  w->className = options.className;
  (child ? w->parent : w->owner) = options.parent;
  auto proc = std::make_shared<const kiv::windows::WindowProc>(options.proc ? options.proc
                                                                            : kiv::windows::WindowProc(DefWindowProc));
  const std::int64_t zOrder = kiv::wintable::NextZOrder();
  std::u16string title;
  {
    kiv::MutexLock guard(kiv::wintable::g_lock);
    w->title = options.title;
    w->style = options.style;
    w->exStyle = options.exStyle;
    w->id = options.id;
    w->proc = std::move(proc);
    w->extra.assign(static_cast<std::size_t>(std::max(0, options.extraBytes) + 3) / 4, 0);
    w->zOrder = zOrder;
    w->bounds = options.bounds;
    auto& t = kiv::wintable::Get();
    t.windows.emplace(hwnd, w);
    if (child) t.windows.at(options.parent)->children.push_back(hwnd);
    title = w->title;
  }
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.id = static_cast<UINT>(options.id);
  cs.hwndParent = options.parent;
  cs.style = static_cast<LONG>(options.style);
  cs.dwExStyle = options.exStyle;
  cs.lpszName = title.c_str();
  cs.lpszClass = w->className.c_str();
  kiv::messages::PointerParam createParam(&cs);
  if (callDirect(hwnd, WM_CREATE, 0, createParam.value()) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!child) kiv::wintable::PublishOwn();
  if (!child && (options.style & WS_VISIBLE) != 0 && (options.exStyle & WS_EX_NOACTIVATE) == 0)
    kiv::windows::CallCbtHooks(HCBT_ACTIVATE, static_cast<WPARAM>(hwnd), 0);
  return hwnd;
}

void destroyTree(HWND hwnd, kiv::messages::ThreadQueue& q) {
  std::vector<HWND> children;
  if (!kiv::wintable::WithWindow(hwnd, false, [&](Window& w) KIV_TABLE_LOCKED {
        w.destroying = true;
        children = w.children;
        return true;
      }))
    return;
  callDirect(hwnd, WM_DESTROY, 0, 0);
  for (HWND c : children) destroyTree(c, q);
  callDirect(hwnd, WM_NCDESTROY, 0, 0);
  {
    kiv::MutexLock guard(q.mutex);
    std::erase_if(q.timers, [hwnd](const kiv::messages::Timer& timer) { return timer.hwnd == hwnd; });
  }
  if (q.focus == hwnd) q.focus = 0;
  kiv::MutexLock guard(kiv::wintable::g_lock);
  auto& t = kiv::wintable::Get();
  Window* w = kiv::wintable::Lookup(t, hwnd);
  if (!w) return;
  if (Window* parent = kiv::wintable::Lookup(t, w->parent)) std::erase(parent->children, hwnd);
  kiv::wintable::EraseLocked(t, hwnd);
}

struct StyleChange {
  bool was = false;
  bool changed = false;
  DWORD tid = 0;
};

// Sets or clears a style bit of a window of this process in one step under the table's lock.
std::optional<StyleChange> setStyleBit(HWND hwnd, DWORD bit, bool on) {
  return kiv::wintable::WithWindow(hwnd, std::optional<StyleChange>(), [&](Window& w) KIV_TABLE_LOCKED {
    StyleChange c{(w.style & bit) != 0, false, w.tid};
    c.changed = c.was != on;
    if (on) w.style |= bit;
    else w.style &= ~bit;
    return std::optional(c);
  });
}

std::optional<kiv::wintable::TopLevel> foreignTopLevel(HWND hwnd) {
  if (hwnd == 0 || kiv::wintable::IsOwn(hwnd)) return std::nullopt;
  return kiv::wintable::FindTopLevel(hwnd);
}

bool nameMatches(LPCWSTR wanted, const std::u16string& actual) {
  return wanted == nullptr || kiv::text::EqualsNoCase(wanted, actual);
}

}  // namespace

namespace kiv::windows {

win::HWND Create(const WindowOptions& options) { return createWindow(options, nullptr); }

bool RegisterClassFactory(std::u16string_view className, std::function<WindowProc()> makeProc) {
  if (className.empty() || !makeProc) return false;
  Classes& c = classes();
  std::lock_guard guard(c.lock);
  std::u16string key = kiv::text::ToUpper(className);
  if (c.byUpperName.count(key)) return false;
  ClassInfo info;
  info.atom = c.nextAtom++;
  info.name = std::u16string(className);
  info.makeProc = std::move(makeProc);
  c.byUpperName.emplace(key, std::move(info));
  return true;
}

WindowProc SetProc(win::HWND hwnd, WindowProc proc) {
  auto replacement = std::make_shared<const WindowProc>(std::move(proc));
  std::shared_ptr<const WindowProc> previous;
  kiv::wintable::WithWindow(hwnd, false, [&](Window& w) KIV_TABLE_LOCKED {
    previous = std::exchange(w.proc, std::move(replacement));
    return true;
  });
  // The caller's copy; a call under way keeps its own reference to the old one.
  return previous ? *previous : WindowProc();
}

bool StoreText(win::HWND hwnd, std::u16string_view text) {
  if (!kiv::wintable::WithWindow(hwnd, false, [&](Window& w) KIV_TABLE_LOCKED {
        w.title.assign(text);
        return true;
      }))
    return false;
  publishIfTopLevel(hwnd);
  return true;
}

std::u16string WindowText(win::HWND hwnd) {
  // Most texts fit a small buffer: one WM_GETTEXT then. A longer one is read again at its length.
  std::array<char16_t, 64> small;
  const int copied = win::GetWindowText(hwnd, small.data(), static_cast<int>(small.size()));
  if (copied >= 0 && static_cast<std::size_t>(copied) + 2 < small.size()) return std::u16string(small.data(), copied);
  const int length = win::GetWindowTextLength(hwnd);
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  text.resize(static_cast<std::size_t>(win::GetWindowText(hwnd, text.data(), length + 1)));
  return text;
}

bool BindObject(win::HWND hwnd, void* object) {
  return kiv::wintable::WithWindow(hwnd, false, [object](Window& w) KIV_TABLE_LOCKED {
    w.object = object;
    return true;
  });
}

void* BoundObject(win::HWND hwnd) {
  kiv::MutexLock guard(kiv::wintable::g_lock);
  const Window* w = kiv::wintable::Lookup(kiv::wintable::Get(), hwnd);
  return w != nullptr ? w->object : nullptr;
}

}  // namespace kiv::windows

namespace win {

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Classes& c = classes();
  std::lock_guard guard(c.lock);
  std::u16string key = kiv::text::ToUpper(wc->lpszClassName);
  if (c.byUpperName.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  ClassInfo info{c.nextAtom++, wc->lpszClassName, wc->lpfnWndProc, wc->cbWndExtra, {}};
  c.byUpperName.emplace(key, info);
  return info.atom;
}

BOOL UnregisterClass(LPCWSTR className, HINSTANCE) {
  Classes& c = classes();
  std::lock_guard guard(c.lock);
  if (!className || c.byUpperName.erase(kiv::text::ToUpper(className)) == 0) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  return TRUE;
}

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, UINT id, HINSTANCE, void* param) {
  ClassInfo info;
  {
    Classes& c = classes();
    std::lock_guard guard(c.lock);
    auto it = className ? c.byUpperName.find(kiv::text::ToUpper(className)) : c.byUpperName.end();
    if (it == c.byUpperName.end()) {
      SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
      return 0;
    }
    info = it->second;
  }
  kiv::windows::WindowOptions options;
  options.className = info.name;
  options.title = textOf(windowName);
  options.style = style;
  options.exStyle = exStyle;
  options.parent = parent;
  options.id = static_cast<LONG>(id);
  options.proc = info.makeProc ? info.makeProc() : kiv::windows::WindowProc(info.proc);
  options.extraBytes = info.extraBytes;
  options.bounds = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  return createWindow(options, param);
}

BOOL DestroyWindow(HWND hwnd) {
  auto w = ownWindow(hwnd);
  if (!w) return FALSE;
  if (!onCallingThread(*w)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::vector<HWND> owned;
  {
    kiv::MutexLock guard(kiv::wintable::g_lock);
    if (w->destroying) return TRUE;
    auto& t = kiv::wintable::Get();
    for (const auto& [h, other] : t.windows)
      if (other->owner == hwnd && !other->destroying) owned.push_back(h);
  }
  for (HWND h : owned) DestroyWindow(h);
  const bool topLevel = w->parent == 0;
  // The window's own thread, so its queue.
  kiv::messages::ThreadQueue& q = *kiv::messages::CurrentQueue();
  if (q.focus != 0 && isSelfOrDescendant(q.focus, hwnd)) q.focus = 0;
  destroyTree(hwnd, q);
  if (topLevel) {
    if (kiv::wintable::ReadForeground() == hwnd) kiv::wintable::WriteForeground(0);
    kiv::wintable::PublishOwn();
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  if (hwnd == 0) return FALSE;
  if (isOwnProcessWindow(hwnd)) return TRUE;
  return foreignTopLevel(hwnd) ? TRUE : FALSE;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Most messages reach here unhandled: they return at once, the few with work go out of line.
  switch (message) {
    case WM_CLOSE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return defaultAnswer(hwnd, message, wParam, lParam);
    default:
      return 0;
  }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

int GetWindowText(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  buffer[0] = u'\0';
  if (isOwnProcessWindow(hwnd)) {
    kiv::messages::PointerParam target(buffer);
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), target.value()));
  }
  if (auto t = foreignTopLevel(hwnd)) return copyOut(t->title, buffer, maxCount);
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

int GetWindowTextLength(HWND hwnd) {
  if (isOwnProcessWindow(hwnd)) return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
  if (auto t = foreignTopLevel(hwnd)) return static_cast<int>(t->title.size());
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

BOOL SetWindowText(HWND hwnd, LPCWSTR text) {
  if (!isOwnProcessWindow(hwnd)) {
    SetLastError(foreignTopLevel(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  kiv::messages::PointerParam param(text);
  return SendMessage(hwnd, WM_SETTEXT, 0, param.value()) ? TRUE : FALSE;
}

int GetClassName(HWND hwnd, LPWSTR buffer, int maxCount) {
  if (auto w = kiv::wintable::Find(hwnd)) return copyOut(w->className, buffer, maxCount);
  if (auto t = foreignTopLevel(hwnd)) return copyOut(t->className, buffer, maxCount);
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

HWND GetParent(HWND hwnd) {
  return kiv::wintable::WithWindow(hwnd, HWND(0), [](Window& w) { return w.parent ? w.parent : w.owner; });
}

HWND GetDlgItem(HWND dialog, int id) { return findDlgItem(dialog, id); }

int GetDlgCtrlID(HWND hwnd) {
  return kiv::wintable::WithWindow(hwnd, 0, [](Window& w) KIV_TABLE_LOCKED { return static_cast<int>(w.id); });
}

LONG GetWindowLong(HWND hwnd, int index) {
  return kiv::wintable::WithWindow(hwnd, LONG(0), [index](Window& w) KIV_TABLE_LOCKED -> LONG {
    switch (index) {
      case GWL_HWNDPARENT:
        return static_cast<LONG>(w.parent ? w.parent : w.owner);
      case GWL_ID:
        return w.id;
      case GWL_STYLE:
        return static_cast<LONG>(w.style);
      case GWL_EXSTYLE:
        return static_cast<LONG>(w.exStyle);
      case GWL_USERDATA:
        return static_cast<LONG>(w.userData);
      default:
        if (index >= 0 && index % 4 == 0 && static_cast<std::size_t>(index / 4) < w.extra.size())
          return w.extra[static_cast<std::size_t>(index / 4)];
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
  });
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  return kiv::wintable::WithWindow(hwnd, LONG(0), [index, value](Window& w) KIV_TABLE_LOCKED -> LONG {
    switch (index) {
      case GWL_ID:
        return std::exchange(w.id, value);
      case GWL_STYLE:
        return static_cast<LONG>(std::exchange(w.style, static_cast<DWORD>(value)));
      case GWL_EXSTYLE:
        return static_cast<LONG>(std::exchange(w.exStyle, static_cast<DWORD>(value)));
      case GWL_USERDATA:
        return static_cast<LONG>(std::exchange(w.userData, value));
      default:
        if (index >= 0 && index % 4 == 0 && static_cast<std::size_t>(index / 4) < w.extra.size())
          return std::exchange(w.extra[static_cast<std::size_t>(index / 4)], value);
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
  });
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  if (index != GWLP_USERDATA) return GetWindowLong(hwnd, index);
  return kiv::wintable::WithWindow(hwnd, LONG_PTR(0), [](Window& w) KIV_TABLE_LOCKED { return LONG_PTR(w.userData); });
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  if (index != GWLP_USERDATA) return SetWindowLong(hwnd, index, static_cast<LONG>(value));
  return kiv::wintable::WithWindow(hwnd, LONG_PTR(0), [value](Window& w) KIV_TABLE_LOCKED { return LONG_PTR(std::exchange(w.userData, value)); });
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto c = setStyleBit(hwnd, WS_DISABLED, !enable);
  if (!c) return FALSE;
  if (!c->changed) return c->was ? TRUE : FALSE;
  if (!enable && c->tid == GetCurrentThreadId()) {
    HWND focus = focusOfThisThread();
    if (focus != 0 && isSelfOrDescendant(focus, hwnd)) SetFocus(0);
  }
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return c->was ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  return kiv::wintable::WithWindow(hwnd, FALSE, [](Window& w) KIV_TABLE_LOCKED { return (w.style & WS_DISABLED) ? FALSE : TRUE; });
}

BOOL ShowWindow(HWND hwnd, int command) {
  if (foreignTopLevel(hwnd)) {
    // Its own thread shows or hides it; a thread that does not answer in time changes nothing.
    DWORD wasVisible = 0;
    if (!SendMessageTimeout(hwnd, kiv::messages::kShowFromAnotherProcess, static_cast<WPARAM>(command), 0,
                            SMTO_ABORTIFHUNG, kiv::windows::kShowFromAnotherProcessTimeoutMs, &wasVisible))
      return FALSE;
    return wasVisible != 0 ? TRUE : FALSE;
  }
  const bool show = command != SW_HIDE;
  auto c = setStyleBit(hwnd, WS_VISIBLE, show);
  if (!c) return FALSE;
  if (!c->changed) return c->was ? TRUE : FALSE;
  SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  publishIfTopLevel(hwnd);
  const bool activates = show && kiv::wintable::WithWindow(hwnd, false, [](Window& w) KIV_TABLE_LOCKED {
    return w.parent == 0 && (w.exStyle & WS_EX_NOACTIVATE) == 0 && onCallingThread(w);
  });
  if (activates) kiv::windows::CallCbtHooks(HCBT_ACTIVATE, static_cast<WPARAM>(hwnd), 0);
  return c->was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  if (auto t = foreignTopLevel(hwnd)) return (t->style & WS_VISIBLE) ? TRUE : FALSE;
  kiv::MutexLock guard(kiv::wintable::g_lock);
  auto& t = kiv::wintable::Get();
  for (HWND h = hwnd; h != 0;) {
    Window* w = kiv::wintable::Lookup(t, h);
    if (!w || !(w->style & WS_VISIBLE)) return FALSE;
    h = w->parent;
  }
  return hwnd != 0 ? TRUE : FALSE;
}

HWND SetFocus(HWND hwnd) {
  kiv::messages::ThreadQueue* queue = kiv::messages::CurrentQueue();
  if (queue == nullptr) return 0;
  kiv::messages::ThreadQueue& q = *queue;
  if (hwnd != 0) {
    auto w = ownWindow(hwnd);
    if (!w) return 0;
    if (!onCallingThread(*w)) {
      SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
      return 0;
    }
  }
  HWND previous = q.focus;
  if (previous == hwnd) return previous;
  q.focus = hwnd;
  if (previous != 0 && isOwnProcessWindow(previous)) SendMessage(previous, WM_KILLFOCUS, hwnd, 0);
  if (hwnd != 0 && q.focus == hwnd) SendMessage(hwnd, WM_SETFOCUS, previous, 0);
  return previous;
}

HWND GetFocus() {
  HWND focus = focusOfThisThread();
  return focus != 0 && isOwnProcessWindow(focus) ? focus : 0;
}

HWND FindWindow(LPCWSTR className, LPCWSTR windowName) {
  for (const auto& t : kiv::wintable::AllTopLevel())
    if (nameMatches(className, t.className) && nameMatches(windowName, t.title)) return t.hwnd;
  return 0;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (const auto& t : kiv::wintable::AllTopLevel())
    if (!proc(t.hwnd, lParam)) break;
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  if (auto w = kiv::wintable::Find(hwnd)) {
    if (processId) *processId = static_cast<DWORD>(::getpid());
    return w->tid;
  }
  if (auto t = foreignTopLevel(hwnd)) {
    if (processId) *processId = static_cast<DWORD>(t->pid);
    return t->tid;
  }
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return 0;
}

HWND GetForegroundWindow() {
  HWND hwnd = kiv::wintable::ReadForeground();
  return IsWindow(hwnd) ? hwnd : 0;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (kiv::wintable::Find(hwnd)) {
    const bool raised = kiv::wintable::WithWindow(hwnd, false, [](Window& w) KIV_TABLE_LOCKED {
      if (w.parent != 0) return false;
      w.zOrder = kiv::wintable::NextZOrder();
      return true;
    });
    if (!raised) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    kiv::wintable::PublishOwn();
  } else if (!foreignTopLevel(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  kiv::wintable::WriteForeground(hwnd);
  return TRUE;
}

}  // namespace win
