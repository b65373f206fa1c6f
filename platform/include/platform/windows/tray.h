// The desktop's notification area ("tray") and the popup menus shown from it. Nothing is drawn:
// every change is recorded in the process (kiv::tray::Icons) and, when KIV_TRAY_LOG names a file,
// as one line there, so that a test in another process can follow it. An icon handle is the
// icon's resource number (LoadIcon(0, MAKEINTRESOURCE(n)) gives n). A popup is answered by the
// process's menu picker: by default the next id of KIV_MENU_PICKS (comma-separated, each popup
// of the process takes the next; 0 or none left: nothing chosen).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/windows/messages.h"

namespace win {

using HICON = std::uint32_t;
using HMENU = std::uint32_t;

inline constexpr UINT WM_RBUTTONDOWN = 0x0204;

inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;
inline constexpr UINT NIF_MESSAGE = 0x1;
inline constexpr UINT NIF_ICON = 0x2;
inline constexpr UINT NIF_TIP = 0x4;

// The record as the shell's first version knows it.
struct NOTIFYICONDATA {
  DWORD cbSize = sizeof(NOTIFYICONDATA);
  HWND hWnd = 0;
  UINT uID = 0;
  UINT uFlags = 0;
  UINT uCallbackMessage = 0;
  HICON hIcon = 0;
  char16_t szTip[64] = {};
};

// Adds, changes or removes the icon (owner window, id). FALSE for an icon added twice, or
// changed or removed without being there.
BOOL Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data);
HICON LoadIcon(HINSTANCE instance, UINT resource);

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreatePopupMenu();
// The window's system menu, made empty at the first call (the system's own entries are not
// modelled); revert makes it anew and returns 0.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL AppendMenu(HMENU menu, UINT flags, UINT id, LPCWSTR text);
// Only by position.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu);
BOOL DestroyMenu(HMENU menu);
// Asks the picker. The chosen id is posted to the owner as WM_COMMAND, or with TPM_RETURNCMD
// returned (0: nothing chosen).
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
// The pointer's position on the screen; without a pointer, the screen's top-left corner.
BOOL GetCursorPos(POINT* point);

}  // namespace win

namespace kiv::tray {

struct Icon {
  win::HWND owner = 0;
  win::UINT id = 0;
  win::UINT callback = 0;
  win::HICON icon = 0;
  std::u16string tip;
};
// The icons of this process, in the order they were added.
std::vector<Icon> Icons();

struct MenuItem {
  win::UINT id = 0;
  std::u16string text;
  bool separator = false;
};
// The entries of a menu, in order (none for an unknown menu).
std::vector<MenuItem> MenuItems(win::HMENU menu);
using MenuPicker = std::function<win::UINT(const std::vector<MenuItem>& items)>;
// Replaces the process's picker (empty: back to KIV_MENU_PICKS).
void SetMenuPicker(MenuPicker picker);

}  // namespace kiv::tray
