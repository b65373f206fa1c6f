// KivPrev.ini: the preview frame's caption, client size and place, the programs it starts, the
// windows it keeps over its client area and the windows it closes with itself.
#pragma once

#include <string>
#include <vector>

namespace kiv::kivprev {

// A window kept over the client area: found by class and title (empty: any), laid x, y pixels
// from the client area's top-left corner. Width and height are carried; the window keeps its own.
struct KivPrevMoveItem {
  std::u16string className;
  std::u16string title;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// "class,title,x,y,width,height", split at every comma; a missing or non-numeric number is 0.
KivPrevMoveItem ParseMoveItem(std::u16string_view value);

struct CloseItem {
  std::u16string className;  // empty: any
  std::u16string title;      // empty: any
};
// "class,title": split at the first comma.
CloseItem ParseCloseItem(std::u16string_view value);

struct Settings {
  std::u16string title = u"Preview";
  int clientWidth = 240;
  int clientHeight = 320;
  int x = 0;
  int y = 0;
  std::vector<std::u16string> programs;  // [EXEC], as written
  std::vector<KivPrevMoveItem> moves;    // [MOVE]
  std::vector<CloseItem> closes;         // [CLOSE]
};

// Each numbered list ends at its first empty key (at most 01..08). A missing file gives the
// defaults.
Settings ReadSettings(const std::u16string& iniPath);

}  // namespace kiv::kivprev
