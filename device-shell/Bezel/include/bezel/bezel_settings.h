// The status bar's settings from Bezel.ini, with their defaults, as the bar reads them at start.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/base/types.h"

namespace bezel {

inline constexpr int kTitleCount = 10;

struct ElementSettings {
  bool visible = true;
  win::RECT rect;  // inside the bar's client area
};

struct BezelSettings {
  bool guardEnabled = true;
  bool barMode = true;           // [BEZELBAR] ENABLE: 1 bar, 0 tray
  std::u16string type = u"LINE";  // "LINE" or "FLOAT"
  bool taskbarOnTop = false;
  bool taskbarAutoHide = true;
  int xPos = 0;
  std::u16string linePosition = u"TOP";  // LINE bars: "TOP" or "BOTTOM"
  int floatTop = 0;                      // FLOAT bars
  int height = 20;
  int width = 240;
  ElementSettings wlan, battery, key, date, time;
  std::u16string lang = u"JPN";  // after AUTO is decided
  std::u16string format = u"%YYYY/%MM/%DD(%W)";
  std::u16string weeks;  // after the language's default is applied
  std::u16string fontName = u"Tahoma";
  int fontPoint = 110;
  int fontWeight = 700;
  win::BYTE red = 0, green = 0, blue = 0;
  bool resetEnabled = true;
  std::u16string resetTime = u"000000";
  std::u16string oldTime;
  std::array<std::u16string, kTitleCount> titles;
};

// Every key of the file (missing keys take their defaults); langId decides "AUTO".
BezelSettings ReadBezelSettings(const std::u16string& file, win::WORD langId);
// The bar's top edge: 0 for a LINE bar at the top, the FLOAT bar's YPOS, or above the bottom of
// a screen of screenHeight pixels, less what the task bar keeps.
int ComputeBarTop(const BezelSettings& settings, int screenHeight);

// The guard's and the notice's settings, read when they show.
struct GuardSettings {
  bool wlan = true, sd = false, cf = false;
  int waitTime = 10;  // seconds; a value below 1 counts as 10
  std::u16string readyMessage, wlanMessage, sdMessage, cfMessage;
  std::u16string fontName = u"Tahoma";
};
GuardSettings ReadGuardSettings(const std::u16string& file);

struct NoticeSettings {
  int waitTime = 3;
  std::u16string message1 = u"This device will restart in 3 sec.";
  std::u16string message2 = u"to intend the stable operation.";
  std::u16string fontName = u"Tahoma";
};
NoticeSettings ReadNoticeSettings(const std::u16string& file);

}  // namespace bezel
