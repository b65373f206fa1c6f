#include "platform/windows/tray.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/base/unique_fd.h"
#include "platform/text/text.h"
#include "platform/windows/messages.h"
#include "platform/windows/windows.h"

namespace {

struct TrayState {
  std::mutex lock;
  std::vector<kiv::tray::Icon> icons;
  std::map<win::HMENU, std::vector<kiv::tray::MenuItem>> menus;
  std::map<win::HWND, win::HMENU> systemMenus;
  win::HMENU nextMenu = 1;
  kiv::tray::MenuPicker picker;
  std::size_t picksTaken = 0;
};
TrayState& State() {
  static TrayState* s = new TrayState;
  return *s;
}

// One write per line, so that lines of several processes do not interleave.
void Record(const std::string& line) {
  const char* log = std::getenv("KIV_TRAY_LOG");
  if (log == nullptr || *log == '\0') return;
  kiv::UniqueFd fd(::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (fd) [[maybe_unused]] ssize_t n = ::write(fd.get(), line.data(), line.size());
}

std::string Quoted(const std::u16string& text) { return "\"" + kiv::text::Utf16ToUtf8(text) + "\""; }

std::u16string Tip(const win::NOTIFYICONDATA& d) {
  std::size_t n = 0;
  while (n < std::size(d.szTip) && d.szTip[n] != 0) ++n;
  return std::u16string(d.szTip, n);
}

win::UINT PickFromEnvironment(std::size_t index) {
  const char* picks = std::getenv("KIV_MENU_PICKS");
  if (picks == nullptr) return 0;
  std::string all = picks;
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = all.find(',', start);
    if (start == std::string::npos) return 0;
    ++start;
  }
  return static_cast<win::UINT>(std::strtoul(all.c_str() + start, nullptr, 10));
}

}  // namespace

namespace kiv::tray {

std::vector<MenuItem> MenuItems(win::HMENU menu) {
  TrayState& s = State();
  std::lock_guard guard(s.lock);
  auto it = s.menus.find(menu);
  return it == s.menus.end() ? std::vector<MenuItem>{} : it->second;
}

}  // namespace kiv::tray

namespace win {

BOOL Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data) {
  if (data == nullptr) return FALSE;
  TrayState& s = State();
  std::unique_lock guard(s.lock);
  auto it = s.icons.begin();
  while (it != s.icons.end() && !(it->owner == data->hWnd && it->id == data->uID)) ++it;
  std::string line;
  switch (message) {
    case NIM_ADD: {
      if (it != s.icons.end()) return FALSE;
      kiv::tray::Icon icon{data->hWnd, data->uID, 0, 0, {}};
      if (data->uFlags & NIF_MESSAGE) icon.callback = data->uCallbackMessage;
      if (data->uFlags & NIF_ICON) icon.icon = data->hIcon;
      if (data->uFlags & NIF_TIP) icon.tip = Tip(*data);
      s.icons.push_back(icon);
      line = "add id=" + std::to_string(icon.id) + " icon=" + std::to_string(icon.icon) + " tip=" + Quoted(icon.tip);
      break;
    }
    case NIM_MODIFY:
      if (it == s.icons.end()) return FALSE;
      if (data->uFlags & NIF_MESSAGE) it->callback = data->uCallbackMessage;
      if (data->uFlags & NIF_ICON) it->icon = data->hIcon;
      if (data->uFlags & NIF_TIP) it->tip = Tip(*data);
      line = "modify id=" + std::to_string(it->id) + " icon=" + std::to_string(it->icon) + " tip=" + Quoted(it->tip);
      break;
    case NIM_DELETE:
      if (it == s.icons.end()) return FALSE;
      line = "delete id=" + std::to_string(it->id);
      s.icons.erase(it);
      break;
    default: return FALSE;
  }
  guard.unlock();
  Record("tray " + line + "\n");
  return TRUE;
}

HICON LoadIcon(HINSTANCE, UINT resource) { return resource; }

HMENU CreatePopupMenu() {
  TrayState& s = State();
  std::lock_guard guard(s.lock);
  const HMENU menu = s.nextMenu++;
  s.menus[menu];
  return menu;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) return 0;
  TrayState& s = State();
  std::lock_guard guard(s.lock);
  HMENU& menu = s.systemMenus[hwnd];
  if (menu == 0 || revert) {
    if (menu != 0) s.menus.erase(menu);
    menu = s.nextMenu++;
    s.menus[menu];
  }
  return revert ? 0 : menu;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT id, LPCWSTR text) {
  TrayState& s = State();
  std::lock_guard guard(s.lock);
  auto it = s.menus.find(menu);
  if (it == s.menus.end()) return FALSE;
  const bool separator = (flags & MF_SEPARATOR) != 0;
  it->second.push_back({separator ? 0 : id, separator || text == nullptr ? u"" : text, separator});
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  TrayState& s = State();
  std::lock_guard guard(s.lock);
  auto it = s.menus.find(menu);
  if (it == s.menus.end() || (flags & MF_BYPOSITION) == 0 || position >= it->second.size()) return FALSE;
  it->second.erase(it->second.begin() + position);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  TrayState& s = State();
  std::lock_guard guard(s.lock);
  auto it = s.menus.find(menu);
  return it == s.menus.end() ? -1 : static_cast<int>(it->second.size());
}

BOOL DestroyMenu(HMENU menu) {
  TrayState& s = State();
  std::lock_guard guard(s.lock);
  return s.menus.erase(menu) == 1 ? TRUE : FALSE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  TrayState& s = State();
  std::unique_lock guard(s.lock);
  auto it = s.menus.find(menu);
  if (it == s.menus.end()) return FALSE;
  const std::vector<kiv::tray::MenuItem> items = it->second;
  const kiv::tray::MenuPicker picker = s.picker;
  const std::size_t index = s.picksTaken++;
  guard.unlock();
  UINT picked = picker ? picker(items) : PickFromEnvironment(index);
  bool offered = false;
  std::string line = "menu at=" + std::to_string(x) + "," + std::to_string(y) + " items=";
  for (const kiv::tray::MenuItem& item : items) {
    line += item.separator ? std::string("[-]") : "[" + std::to_string(item.id) + " " + Quoted(item.text) + "]";
    offered = offered || (!item.separator && item.id == picked && picked != 0);
  }
  if (!offered) picked = 0;  // only an item of the menu can be chosen
  Record(line + " picked=" + std::to_string(picked) + "\n");
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(picked);
  if (picked != 0) PostMessage(owner, WM_COMMAND, picked, 0);
  return TRUE;
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  *point = POINT{};
  return TRUE;
}

}  // namespace win

namespace kiv::tray {

std::vector<Icon> Icons() {
  TrayState& s = State();
  std::lock_guard guard(s.lock);
  return s.icons;
}

void SetMenuPicker(MenuPicker picker) {
  TrayState& s = State();
  std::lock_guard guard(s.lock);
  s.picker = std::move(picker);
}

}  // namespace kiv::tray
