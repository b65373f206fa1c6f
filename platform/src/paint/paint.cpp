#include "platform/paint/paint.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/process/process.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace kiv::paint {
namespace {

using kiv::canvas::Canvas;
using kiv::canvas::Region;

struct DcObject : handles::Object {
  explicit DcObject(Canvas* c) : canvas(c) {}
  explicit DcObject(std::unique_ptr<Canvas> c) : canvas(c.get()), owned(std::move(c)) {}
  Canvas* canvas;
  std::unique_ptr<Canvas> owned;
};

// The windows being painted on this thread (a paint may send messages that paint).
struct Painting {
  win::HWND hwnd;
  win::HDC dc;
};
thread_local std::vector<Painting> t_painting;

struct Shapes {
  std::mutex lock;
  std::unordered_map<win::HWND, Region> byWindow;
};
Shapes& shapes() {
  static Shapes* s = new Shapes;
  return *s;
}

std::optional<Region> ShapeOf(win::HWND hwnd) {
  Shapes& s = shapes();
  std::lock_guard guard(s.lock);
  auto it = s.byWindow.find(hwnd);
  if (it == s.byWindow.end()) return std::nullopt;
  return it->second;
}

bool OwnWindow(win::HWND hwnd) {
  win::DWORD pid = 0;
  return win::GetWindowThreadProcessId(hwnd, &pid) != 0 && pid == win::GetCurrentProcessId();
}

bool ShownItself(win::HWND hwnd) { return (win::GetWindowLong(hwnd, win::GWL_STYLE) & win::WS_VISIBLE) != 0; }

// Children from the bottom of the z-order to the top: the order they are painted in.
std::vector<win::HWND> ChildrenBottomUp(win::HWND hwnd) {
  std::vector<win::HWND> children;
  for (win::HWND c = win::GetWindow(hwnd, win::GW_CHILD); c != 0; c = win::GetWindow(c, win::GW_HWNDNEXT))
    children.push_back(c);
  return {children.rbegin(), children.rend()};
}

void PaintTree(win::HWND hwnd, Canvas& canvas, const Region& within, win::HDC dc) {
  if (!ShownItself(hwnd)) return;
  win::RECT r;
  if (!win::GetWindowRect(hwnd, &r)) return;
  Region visible = within.Intersected(r);
  if (auto shape = ShapeOf(hwnd)) {
    shape->Offset(r.left, r.top);
    visible = visible.Intersected(*shape);
  }
  if (visible.IsEmpty()) return;
  canvas.SetDeviceArea({r.left, r.top}, visible);
  t_painting.push_back({hwnd, dc});
  canvas.ResetAttributes();
  win::SendMessage(hwnd, win::WM_ERASEBKGND, dc, 0);
  canvas.ResetAttributes();
  win::SendMessage(hwnd, win::WM_PAINT, 0, 0);
  t_painting.pop_back();
  for (win::HWND child : ChildrenBottomUp(hwnd)) PaintTree(child, canvas, visible, dc);
}

Region WholeOf(const Canvas& canvas) {
  Region all;
  all.CreateRectRgn(0, 0, canvas.Width(), canvas.Height());
  return all;
}

// Runs a paint with the canvas behind a device-context handle, and leaves the canvas as it was.
template <class F>
void WithDc(Canvas& canvas, F&& paint) {
  const win::HDC dc = handles::Insert(std::make_shared<DcObject>(&canvas));
  const win::POINT origin = canvas.GetDeviceOrigin();
  paint(dc);
  handles::Erase(dc);
  canvas.SetDeviceArea(origin, std::nullopt);
  canvas.ResetAttributes();
}

}  // namespace

kiv::canvas::Canvas* CanvasOf(win::HDC dc) {
  auto object = handles::Get<DcObject>(dc);
  return object ? object->canvas : nullptr;
}

void PaintWindow(win::HWND hwnd, Canvas& canvas) {
  if (!OwnWindow(hwnd)) return;
  WithDc(canvas, [&](win::HDC dc) { PaintTree(hwnd, canvas, WholeOf(canvas), dc); });
}

void PaintScreen(Canvas& canvas) {
  const std::vector<win::HWND> topLevel = windows::OwnTopLevel();
  WithDc(canvas, [&](win::HDC dc) {
    for (auto it = topLevel.rbegin(); it != topLevel.rend(); ++it) PaintTree(*it, canvas, WholeOf(canvas), dc);
  });
}

}  // namespace kiv::paint

namespace win {

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  HDC dc = 0;
  for (auto it = kiv::paint::t_painting.rbegin(); it != kiv::paint::t_painting.rend(); ++it) {
    if (it->hwnd == hwnd) {
      dc = it->dc;
      break;
    }
  }
  if (dc == 0) dc = GetDC(hwnd);
  if (paint != nullptr) {
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    GetClientRect(hwnd, &paint->rcPaint);
  }
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (paint == nullptr) return FALSE;
  for (const auto& p : kiv::paint::t_painting)
    if (p.dc == paint->hdc) return TRUE;
  ReleaseDC(hwnd, paint->hdc);
  return TRUE;
}

HDC GetDC(HWND) {
  return kiv::handles::Insert(
      std::make_shared<kiv::paint::DcObject>(std::make_unique<kiv::canvas::Canvas>(kiv::canvas::MakeScreenCanvas(1, 1))));
}

int ReleaseDC(HWND, HDC dc) {
  auto object = kiv::handles::Get<kiv::paint::DcObject>(dc);
  if (!object || !object->owned) return 0;
  kiv::handles::Erase(dc);
  return 1;
}

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) { return IsWindow(hwnd); }
BOOL UpdateWindow(HWND hwnd) { return IsWindow(hwnd); }

int SetWindowRgn(HWND hwnd, const kiv::canvas::Region* region, BOOL) {
  if (!kiv::paint::OwnWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  auto& s = kiv::paint::shapes();
  std::lock_guard guard(s.lock);
  // Shapes of windows that have gone are dropped here, so the table stays as small as the
  // set of shaped windows.
  std::erase_if(s.byWindow, [](const auto& entry) { return !IsWindow(entry.first); });
  if (region == nullptr) {
    s.byWindow.erase(hwnd);
  } else {
    s.byWindow[hwnd] = *region;
  }
  return 1;
}

int GetWindowRgn(HWND hwnd, kiv::canvas::Region* region) {
  auto shape = kiv::paint::ShapeOf(hwnd);
  if (!shape || region == nullptr) return ERROR_REGION;
  *region = *shape;
  return shape->Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace win
