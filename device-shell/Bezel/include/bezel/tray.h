// The task bar's tray as the bar uses it in tray mode. There is no task bar on this platform:
// the calls are kept in a list that tests read.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

namespace bezel {

struct TrayCall {
  bool add = true;  // add or remove
  win::HWND window = 0;
  win::UINT iconId = 1;
  std::u16string tip;
  bool operator==(const TrayCall&) const = default;
};

void AddTrayIcon(win::HWND window, std::u16string tip);
void RemoveTrayIcon(win::HWND window);
std::vector<TrayCall> TrayCalls();
void ClearTrayCalls();

}  // namespace bezel
