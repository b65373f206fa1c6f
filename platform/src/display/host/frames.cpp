#include "frames.h"

#include "platform/drawing/canvas.h"
#include "platform/machine/machine.h"
#include "platform/paint/paint.h"
#include "platform/process/thread.h"
#include "platform/text/text.h"
#include "platform/windows/windows.h"

namespace kiv::display {
namespace {

std::string Utf8Title(win::HWND hwnd) {
  const int length = win::GetWindowTextLength(hwnd);
  std::u16string title(static_cast<std::size_t>(length) + 1, u'\0');
  title.resize(static_cast<std::size_t>(win::GetWindowText(hwnd, title.data(), length + 1)));
  return text::Utf16ToUtf8(title);
}

}  // namespace

std::vector<Frame> PaintTerminalScreen(const Settings& settings) {
  Frame frame;
  frame.title = "Terminal " + machine::Current().root.filename().string();
  frame.width = settings.width;
  frame.height = settings.height;
  frame.scale = settings.scale;
  frame.x = frame.y = kPlacedByHost;
  canvas::Canvas canvas(frame.width, frame.height);
  paint::PaintMachineScreen(canvas, {0, 0, frame.width, frame.height});
  frame.pixels.reserve(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const win::COLORREF c = canvas.GetPixel(x, y);
      frame.pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(win::GetRValue(c)) << 16 |
                             static_cast<std::uint32_t>(win::GetGValue(c)) << 8 | win::GetBValue(c));
    }
  }
  std::vector<Frame> frames;
  frames.push_back(std::move(frame));
  return frames;
}

std::vector<Frame> PaintProgramWindows() {
  std::vector<Frame> frames;
  // A window's procedure runs on its own thread: the calling thread paints only its windows.
  const win::DWORD self = win::GetCurrentThreadId();
  for (win::HWND hwnd : windows::OwnTopLevel()) {
    if (win::GetWindowThreadProcessId(hwnd, nullptr) != self || !win::IsWindowVisible(hwnd)) continue;
    auto picture = paint::PrintWindow(hwnd);
    win::RECT r;
    if (!picture || !win::GetWindowRect(hwnd, &r)) continue;
    Frame frame;
    frame.id = static_cast<std::uintptr_t>(hwnd);
    frame.title = Utf8Title(hwnd);
    frame.x = r.left;
    frame.y = r.top;
    frame.width = picture->width;
    frame.height = picture->height;
    frame.pixels = std::move(picture->pixels);
    frames.push_back(std::move(frame));
  }
  return frames;
}
}  // namespace kiv::display
