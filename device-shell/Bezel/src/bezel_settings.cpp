/*
 * Turns the settings file into three structures: one for the bar, one for the guard and one for
 * the restart notice. Small helpers read a text, a number or an element's rectangle, and each read
 * passes the default to use. Values that depend on others are settled here, so the dialogs need no
 * further rules. ComputeBarTop then derives the bar's top edge from the settings and the screen
 * height.
 */
#include "bezel/bezel_settings.h"

#include <vector>

#include "bezel/settings_file.h"
#include "platform/text/text.h"

namespace bezel {
namespace {

// Buffers of the callers: 1024 characters for the bar's texts, 260 for the guard's.
constexpr std::int32_t kBarText = 1024;
constexpr std::int32_t kGuardText = 260;
constexpr win::WORD kJapanese = 0x0411;
constexpr int kGuardDefaultWait = 10;

std::u16string Text(const std::u16string& file, const char16_t* section, const char16_t* key,
                    const char16_t* defaultText, std::int32_t size = kBarText) {
  // The buffer starts as zeros, so it reads as an empty text if nothing is written to it.
  std::vector<char16_t> value(static_cast<std::size_t>(size));
  Bezel_GetProfileString(section, key, value.data(), size, defaultText, file.c_str());
  return value.data();
}

int Number(const std::u16string& file, const char16_t* section, const char16_t* key, int defaultValue) {
  return Bezel_GetProfileLong(section, key, defaultValue, file.c_str());
}

// The file gives a size, the rectangle keeps edges: the battery's defaults 20, 2, 16, 16 become
// {20, 2, 36, 18}. Only VISIBLE=1 shows the element.
ElementSettings Element(const std::u16string& file, const char16_t* section, int x, int y, int width, int height) {
  ElementSettings element;
  element.visible = Number(file, section, u"VISIBLE", 1) == 1;
  const int left = Number(file, section, u"XPOS", x);
  const int top = Number(file, section, u"YPOS", y);
  element.rect = {left, top, left + Number(file, section, u"WIDTH", width), top + Number(file, section, u"HEIGHT", height)};
  return element;
}

// The value when it is one of the choices (case ignored, given back in the choice's case), else
// the first choice.
std::u16string OneOf(const std::u16string& value, std::initializer_list<std::u16string_view> choices) {
  // Returning the choice's own spelling lets callers compare with ==: "bottom" in the file comes
  // back as "BOTTOM".
  for (const std::u16string_view choice : choices) {
    if (kiv::text::EqualsNoCase(value, choice)) return std::u16string(choice);
  }
  // Needs at least one choice in the list.
  return std::u16string(*choices.begin());
}

}  // namespace

// Some reads depend on earlier ones: type picks the section for the bar's place, barMode decides
// the height, and lang picks the default weekday names. Keep that order.
BezelSettings ReadBezelSettings(const std::u16string& file, win::WORD langId) {
  BezelSettings s;
  s.guardEnabled = Number(file, u"GUARD", u"ENABLE", 1) == 1;
  // Any number but 0 means bar mode, while the guard above is on only with exactly 1.
  s.barMode = Number(file, u"BEZELBAR", u"ENABLE", 1) != 0;
  s.type = OneOf(Text(file, u"BEZELBAR", u"TYPE", u"LINE"), {u"LINE", u"FLOAT"});
  s.taskbarOnTop = Number(file, u"TASKBAR", u"INIT_ONTOP", 0) == 1;
  s.taskbarAutoHide = Number(file, u"TASKBAR", u"INIT_AUTOHIDE", 1) == 1;
  // The type doubles as the section name. The pointer looks into s.type, so that string must not
  // change while bar is in use.
  const char16_t* bar = s.type.c_str();
  s.xPos = Number(file, bar, u"XPOS", 0);
  // YPOS is a word in the LINE section and a number in the FLOAT section.
  if (s.type == u"LINE") {
    s.linePosition = OneOf(Text(file, bar, u"YPOS", u"TOP"), {u"TOP", u"BOTTOM"});
  } else {
    s.floatTop = Number(file, bar, u"YPOS", 0);
  }
  // A tray icon keeps no strip on the screen.
  s.height = s.barMode ? Number(file, bar, u"HEIGHT", 20) : 0;
  s.width = Number(file, bar, u"WIDTH", 240);
  s.wlan = Element(file, u"WLAN", 2, 2, 16, 16);
  s.battery = Element(file, u"BATTERY", 20, 2, 16, 16);
  s.key = Element(file, u"KEY", 222, 2, 16, 16);
  s.date = Element(file, u"DAY", 41, 0, 128, 20);
  s.time = Element(file, u"TIME", 170, 0, 44, 20);
  s.lang = OneOf(Text(file, u"DAY", u"LANG", u"JPN"), {u"JPN", u"ENG", u"AUTO"});
  // AUTO is resolved here: from this point lang is either JPN or ENG.
  if (s.lang == u"AUTO") s.lang = langId == kJapanese ? u"JPN" : u"ENG";
  s.format = Text(file, u"DAY", u"FORMAT", u"%YYYY/%MM/%DD(%W)");
  s.weeks = Text(file, u"DAY", u"WEEKS", u"");
  // The names start with Sunday because the day of week in SYSTEMTIME counts Sunday as 0.
  if (s.weeks.empty()) s.weeks = s.lang == u"JPN" ? u"日,月,火,水,木,金,土" : u"Su,Mo,Tu,We,Th,Fr,Sa";
  s.fontName = Text(file, u"FONT", u"NAME", u"Tahoma");
  s.fontPoint = Number(file, u"FONT", u"POINT", 110);
  s.fontWeight = Number(file, u"FONT", u"WEIGHT", 700);
  // The cast keeps the low eight bits, so 256 becomes 0.
  s.red = static_cast<win::BYTE>(Number(file, u"FONT", u"R", 0));
  s.green = static_cast<win::BYTE>(Number(file, u"FONT", u"G", 0));
  s.blue = static_cast<win::BYTE>(Number(file, u"FONT", u"B", 0));
  s.resetEnabled = Number(file, u"RESET", u"ENABLE", 1) == 1;
  s.resetTime = Text(file, u"RESET", u"TIME", u"000000");
  s.oldTime = Text(file, u"RESET", u"OLDTIME", u"");
  for (int i = 0; i < kTitleCount; ++i) {
    // Builds TITLE0, TITLE1 and so on. The single character holds one digit, so this works for up
    // to ten titles.
    const std::u16string key = u"TITLE" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    s.titles[static_cast<std::size_t>(i)] = Text(file, u"RESET", key.c_str(), u"");
  }
  return s;
}

// A LINE bar at the bottom sits above what the task bar keeps. On a screen 320 high with a bar of
// 20, the top is 320 - 26 - 20 = 274, or 295 when the task bar hides itself, and 300 when it is
// not on top.
int ComputeBarTop(const BezelSettings& s, int screenHeight) {
  if (s.type != u"LINE") return s.floatTop;
  if (s.linePosition == u"TOP") return 0;
  int top = screenHeight;
  // The height the task bar keeps on the screen.
  if (s.taskbarOnTop) top -= s.taskbarAutoHide ? 5 : 26;
  return top - s.height;
}

GuardSettings ReadGuardSettings(const std::u16string& file) {
  GuardSettings g;
  g.wlan = Number(file, u"GUARD", u"WLAN", 1) != 0;
  g.sd = Number(file, u"GUARD", u"SD", 0) != 0;
  g.cf = Number(file, u"GUARD", u"CF", 0) != 0;
  // Counted in ticks of the guard's timer, which come once a second.
  g.waitTime = Number(file, u"GUARD", u"WAITTIME", kGuardDefaultWait);
  // A wait below one second would never end by time.
  if (g.waitTime < 1) g.waitTime = kGuardDefaultWait;
  g.readyMessage = Text(file, u"GUARD", u"READYMSG", u"", kGuardText);
  g.wlanMessage = Text(file, u"GUARD", u"ERRMSG_WLAN", u"", kGuardText);
  g.sdMessage = Text(file, u"GUARD", u"ERRMSG_SD", u"", kGuardText);
  g.cfMessage = Text(file, u"GUARD", u"ERRMSG_CF", u"", kGuardText);
  g.fontName = Text(file, u"FONT", u"NAME", u"Tahoma");
  return g;
}

// The default text names 3 seconds on its own: a changed WAITTIME does not alter it, so MSG1 has
// to be changed with it. A negative wait is passed on and raised to 0 by the dialog.
NoticeSettings ReadNoticeSettings(const std::u16string& file) {
  NoticeSettings n;
  n.waitTime = Number(file, u"RESET", u"WAITTIME", 3);
  n.message1 = Text(file, u"RESET", u"MSG1", u"This device will restart in 3 sec.");
  n.message2 = Text(file, u"RESET", u"MSG2", u"to intend the stable operation.");
  n.fontName = Text(file, u"FONT", u"NAME", u"Tahoma");
  return n;
}

}  // namespace bezel
