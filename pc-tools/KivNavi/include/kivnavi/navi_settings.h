// KivNavi.ini of the tray navigator (in the language folder below the program folder): the
// tooltip and captions, the start list, the right-button menu and the windows closed at the end.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/base/types.h"

namespace kiv::navi {

inline constexpr int kMenuSlots = 16;
inline constexpr win::UINT kFirstMenuCommand = 3000;

struct KivNaviMenuItem {
  std::u16string name;   // empty: the menu ends here
  std::u16string type;   // "end", "ver", "shell"; beginning with "-": a separator
  std::u16string param;  // "end": the question; "shell": the verb
  std::u16string file;   // "shell": what is opened
  std::u16string args;   // "shell": parameters
  win::UINT command = 0;
  bool IsSeparator() const { return !type.empty() && type.front() == u'-'; }
};

// One [MENU] value (at most 1023 characters of it count) for the slot.
KivNaviMenuItem ParseMenuRow(const std::u16string& value, int slot);

struct StartEntry {
  std::u16string program;  // as written: relative to the program folder or absolute
  std::u16string arguments;
};

struct CloseEntry {
  std::u16string className;  // empty: any
  std::u16string title;      // empty: any
};

struct NaviSettings {
  std::u16string tooltip = u"Datrove";
  std::u16string aboutTitle = u"Datrove Version Information";
  std::u16string endMessage = u"Ending Datrove, Please Wait...";
  std::vector<StartEntry> start;        // [EXEC]/[ARG] 01.. up to the first empty EXEC
  std::vector<KivNaviMenuItem> menu;    // [MENU] 01..16 up to the first empty key
  std::array<CloseEntry, 8> close;      // [CLOSE] 01..08; both parts empty: skipped
  std::array<bool, 8> closeSet{};
};

NaviSettings ReadNaviSettings(const std::u16string& iniFile);

// [CLOSE] and similar "class,title" values: split at the first comma.
CloseEntry SplitClassAndTitle(const std::u16string& value);

// The tray icon after one more second: 129 or 134 (alternating) when the event count moved,
// else the idle icon 128.
inline constexpr win::UINT kIdleIcon = 128;
inline constexpr win::UINT kActivityIcon1 = 129;
inline constexpr win::UINT kActivityIcon2 = 134;
win::UINT NextTrayIcon(win::UINT shown, unsigned count, unsigned seen);

}  // namespace kiv::navi
