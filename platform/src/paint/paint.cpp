#include "platform/paint/paint.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/process/process.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"
#include "platform/machine/machine.h"
#include "platform/drawing/bmp.h"
#include "wintable/window_registry.h"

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
  const std::vector<win::HWND> children = windows::ChildrenOf(hwnd);
  return {children.rbegin(), children.rend()};
}

// The caption bar and borders the platform draws for a framed window (FrameOf), in window
// coordinates on a canvas whose device origin is the window's top-left corner.
void PaintFrame(win::HWND hwnd, Canvas& canvas, const windows::FrameInsets& frame, int width, int height) {
  constexpr win::COLORREF kBorder = win::RGB(0xD4, 0xD0, 0xC8);
  constexpr win::COLORREF kCaption = win::RGB(0x0A, 0x24, 0x6A);
  const int seen = frame.invisible;
  const win::HBRUSH border = win::CreateSolidBrush(kBorder);
  const win::HBRUSH caption = win::CreateSolidBrush(kCaption);
  canvas.FillRect({seen, 0, width - seen, height - seen}, border);
  const win::RECT bar{frame.left, frame.top - frame.captionHeight, width - frame.right, frame.top};
  canvas.FillRect(bar, caption);
  const std::u16string title = windows::WindowText(hwnd);
  canvas.SetBkMode(win::TRANSPARENT);
  canvas.SetTextColor(win::RGB(0xFF, 0xFF, 0xFF));
  win::RECT text = bar;
  text.left += 4;
  canvas.DrawText(title, text, win::DT_LEFT | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOPREFIX);
  win::DeleteObject(border);
  win::DeleteObject(caption);
}

// The part of a window that shows (window coordinates): its shape, without the invisible
// borders of a newer frame.
Region ShapeInWindow(win::HWND hwnd, const win::RECT& r, const windows::FrameInsets& frame) {
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  const int hidden = frame.invisible;
  Region shape;
  shape.CreateRectRgn(hidden, 0, width - hidden, height - hidden);
  if (auto own = ShapeOf(hwnd)) shape = shape.Intersected(*own);
  return shape;
}

// Paints the window and its children with the surface's origin at `at` on the screen.
void PaintTree(win::HWND hwnd, Canvas& canvas, const Region& within, win::HDC dc, win::POINT at) {
  if (!ShownItself(hwnd)) return;
  win::RECT r;
  if (!win::GetWindowRect(hwnd, &r)) return;
  r = {r.left - at.x, r.top - at.y, r.right - at.x, r.bottom - at.y};
  const windows::FrameInsets frame = windows::FrameOf(hwnd);
  Region shape = ShapeInWindow(hwnd, r, frame);
  shape.Offset(r.left, r.top);
  Region visible = within.Intersected(r).Intersected(shape);
  if (visible.IsEmpty()) return;
  if (frame.top != 0 || frame.left != 0) {
    canvas.SetDeviceArea({r.left, r.top}, visible);
    canvas.ResetAttributes();
    PaintFrame(hwnd, canvas, frame, r.right - r.left, r.bottom - r.top);
    visible = visible.Intersected(win::RECT{r.left + frame.left, r.top + frame.top, r.right - frame.right,
                                            r.bottom - frame.bottom});
    if (visible.IsEmpty()) return;
  }
  canvas.SetDeviceArea({r.left + frame.left, r.top + frame.top}, visible);
  t_painting.push_back({hwnd, dc});
  canvas.ResetAttributes();
  win::SendMessage(hwnd, win::WM_ERASEBKGND, dc, 0);
  canvas.ResetAttributes();
  win::SendMessage(hwnd, win::WM_PAINT, 0, 0);
  t_painting.pop_back();
  for (win::HWND child : ChildrenBottomUp(hwnd)) PaintTree(child, canvas, visible, dc, at);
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

// The picture file of a print request between two processes of the machine (the run
// directory is the user's own, mode 0700).
std::filesystem::path PrintFile(win::WPARAM askerPid, win::LPARAM request) {
  const std::filesystem::path run = machine::RunDir();
  if (run.empty()) return {};
  return run / ("print-" + std::to_string(askerPid) + "-" + std::to_string(request) + ".bmp");
}

// The window as a picture of its own size: its pixels where it shows, alpha 0 elsewhere.
std::optional<bmp::Image> Picture(win::HWND hwnd) {
  win::RECT r;
  if (!win::GetWindowRect(hwnd, &r) || r.right <= r.left || r.bottom <= r.top) return std::nullopt;
  Canvas canvas(r.right - r.left, r.bottom - r.top);
  Region shown;
  if (ShownItself(hwnd)) {
    shown = ShapeInWindow(hwnd, {0, 0, r.right - r.left, r.bottom - r.top}, windows::FrameOf(hwnd));
    WithDc(canvas, [&](win::HDC dc) { PaintTree(hwnd, canvas, WholeOf(canvas), dc, {r.left, r.top}); });
  }
  bmp::Image image;
  image.width = canvas.Width();
  image.height = canvas.Height();
  image.bitsPerPixel = 32;
  image.pixels.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const win::COLORREF c = canvas.GetPixel(x, y);
      const std::uint32_t rgb = static_cast<std::uint32_t>(win::GetRValue(c)) << 16 |
                                static_cast<std::uint32_t>(win::GetGValue(c)) << 8 | win::GetBValue(c);
      image.pixels.push_back((shown.PtInRegion(x, y) ? 0xFF000000u : 0u) | rgb);
    }
  }
  return image;
}

// Answers another process's print request on the window's thread.
win::LRESULT AnswerPrintRequest(win::HWND hwnd, win::WPARAM askerPid, win::LPARAM request) {
  const std::filesystem::path file = PrintFile(askerPid, request);
  const auto picture = Picture(hwnd);
  if (file.empty() || !picture) return win::FALSE;
  const std::vector<std::uint8_t> bytes = bmp::Encode(*picture);
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return win::FALSE;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  return ec ? win::FALSE : win::TRUE;
}

// Installed when the library loads, so that every window of every program answers.
const bool g_printAnswered = [] {
  windows::SetPrintRequestHandler(AnswerPrintRequest);
  return true;
}();

// Another process's window paints itself there; its picture, or nothing.
std::optional<bmp::Image> ForeignPicture(win::HWND hwnd) {
  static std::atomic<win::LPARAM> requests{0};
  const win::LPARAM request = ++requests;
  const auto asker = static_cast<win::WPARAM>(::getpid());
  const std::filesystem::path file = PrintFile(asker, request);
  if (file.empty()) return std::nullopt;
  win::DWORD done = 0;
  const bool answered = win::SendMessageTimeout(hwnd, messages::kPrintFromAnotherProcess, asker, request, win::SMTO_ABORTIFHUNG,
                                                windows::kShowFromAnotherProcessTimeoutMs, &done) != 0;
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::error_code ec;
  std::filesystem::remove(file, ec);
  if (!answered || done == 0) return std::nullopt;
  return bmp::Decode(bytes);
}

// Copies a picture to (x, y) of the canvas, only where its alpha says the window shows.
void DrawPicture(Canvas& canvas, const bmp::Image& picture, int x, int y) {
  Region shows;
  for (int row = 0; row < picture.height; ++row) {
    for (int col = 0; col < picture.width;) {
      if ((picture.Pixel(col, row) >> 24) == 0) {
        ++col;
        continue;
      }
      const int start = col;
      while (col < picture.width && (picture.Pixel(col, row) >> 24) != 0) ++col;
      shows.UnionRect(win::RECT{x + start, y + row, x + col, y + row + 1});
    }
  }
  if (shows.IsEmpty()) return;
  const win::HBITMAP bitmap = gdi::CreateBitmap(picture);
  const std::optional<Region> clip = canvas.GetClipRgn();
  canvas.SelectClipRgn(&shows);
  canvas.BitBlt(x, y, picture.width, picture.height, bitmap, 0, 0);
  canvas.SelectClipRgn(clip ? &*clip : nullptr);
  win::DeleteObject(bitmap);
}

}  // namespace

kiv::canvas::Canvas* CanvasOf(win::HDC dc) {
  auto object = handles::Get<DcObject>(dc);
  return object ? object->canvas : nullptr;
}

void PaintWindow(win::HWND hwnd, Canvas& canvas) {
  if (!OwnWindow(hwnd)) return;
  WithDc(canvas, [&](win::HDC dc) { PaintTree(hwnd, canvas, WholeOf(canvas), dc, {}); });
}

void PaintScreen(Canvas& canvas) {
  const std::vector<win::HWND> topLevel = windows::OwnTopLevel();
  WithDc(canvas, [&](win::HDC dc) {
    for (auto it = topLevel.rbegin(); it != topLevel.rend(); ++it) PaintTree(*it, canvas, WholeOf(canvas), dc, {});
  });
}

std::optional<bmp::Image> PrintWindow(win::HWND hwnd) {
  return OwnWindow(hwnd) ? Picture(hwnd) : ForeignPicture(hwnd);
}

void PaintMachineScreen(Canvas& canvas, const win::RECT& area) {
  const std::vector<wintable::TopLevel> all = wintable::AllTopLevel();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if ((it->style & win::WS_VISIBLE) == 0 && !OwnWindow(it->hwnd)) continue;
    win::RECT r;
    if (!win::GetWindowRect(it->hwnd, &r)) continue;
    if (OwnWindow(it->hwnd)) {
      WithDc(canvas, [&](win::HDC dc) { PaintTree(it->hwnd, canvas, WholeOf(canvas), dc, {area.left, area.top}); });
    } else if (auto picture = ForeignPicture(it->hwnd)) {
      DrawPicture(canvas, *picture, r.left - area.left, r.top - area.top);
    }
  }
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
