// What the host windows show: the pictures the window thread paints, one per host window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/display.h"

namespace kiv::display {

// One host window's picture: pixels 0xAARRGGBB, top row first, shown `scale` times larger.
struct Frame {
  std::uintptr_t id = 0;  // what the window stands for (a window handle, or 0 for a whole screen)
  std::string title;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int scale = 1;
  std::vector<std::uint32_t> pixels;
  bool waitCursor = false;  // the machine shows the wait cursor
  bool operator==(const Frame&) const = default;
};

// A frame at this place goes where the host's window manager puts it.
inline constexpr int kPlacedByHost = -1;

// A terminal's whole screen as one frame: every visible window of the machine, bottom to top.
std::vector<Frame> PaintTerminalScreen(const Settings& settings);
// Each visible top-level window of the calling thread as a frame of its own, where it lies.
std::vector<Frame> PaintProgramWindows();

}  // namespace kiv::display
