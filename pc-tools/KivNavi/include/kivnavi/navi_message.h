// The data server's message files for the tray navigator (KivNavi_%08d.txt), and the slide of
// the message window that shows one.
#pragma once

#include <cstdint>
#include <string>

namespace kiv::navi {

struct NaviMessage {
  std::uint32_t textColour = 0xFFFFFF;  // red + 256 × green + 65536 × blue
  std::u16string title = u"Vorda";
  std::u16string bitmap;        // [DIALOG] BMP
  std::u16string buttonBitmap;  // [DIALOG] BTNBMP
  std::u16string text;          // MESSAGE 01..07 up to the first empty one, joined by CR LF
};

NaviMessage ReadNaviMessage(const std::u16string& file);

// "r,g,b": each part's low 8 bits; a missing part counts 0.
std::uint32_t ParseTextColour(const std::u16string& text);

// One 50 ms tick of the message window (ticks count from 0).
struct SlideStep {
  int dy = 0;              // pixels to move down (negative: up)
  bool stopTimer = false;  // the timer stops (with a button: the window waits for it)
  bool end = false;        // the window ends
};
SlideStep SlideStepAt(int tick, bool hasButton);

// Whether the message window may delete the file it showed: a "KivNavi_*.txt" directly in the
// program folder (path texts in Windows form; compared without regard to case).
bool IsOwnMessageFile(const std::u16string& file, const std::u16string& programFolder);

}  // namespace kiv::navi
