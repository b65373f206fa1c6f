#include "common/kiv_taskbar.h"

#include "platform/base/lasterror.h"
#include "platform/windows/messages.h"
#include "platform/registry/registry.h"
#include "platform/windows/windows.h"

namespace kiv::cmn {

namespace {

constexpr char16_t kAutoHideKey[] = u"SOFTWARE\\MICROSOFT\\Shell\\AutoHide";
constexpr char16_t kOnTopKey[] = u"SOFTWARE\\MICROSOFT\\Shell\\OnTop";
constexpr char16_t kValueName[] = u"Default";
constexpr char16_t kTaskbarClass[] = u"HHTaskBar";
// The lParam the task bar expects with the settings-changed message.
constexpr win::LPARAM kTaskbarChangeParam = 5000;

// The key, created when missing; 0 when it cannot be opened.
win::HKEY openKey(const char16_t* subKey) {
  win::HKEY key = 0;
  win::DWORD disposition = 0;
  if (win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, subKey, 0, nullptr, win::REG_OPTION_NON_VOLATILE,
                          win::KEY_ALL_ACCESS, nullptr, &key, &disposition) != win::ERROR_SUCCESS)
    return 0;
  return key;
}

// The 4-byte value, if the key has it.
bool readValue(win::HKEY key, win::DWORD* value) {
  win::DWORD data = 0;
  win::DWORD type = 0;
  win::DWORD size = sizeof data;
  if (win::RegQueryValueEx(key, kValueName, nullptr, &type, reinterpret_cast<win::BYTE*>(&data), &size) !=
          win::ERROR_SUCCESS ||
      size != sizeof data)
    return false;
  *value = data;
  return true;
}

win::DWORD exchangeValue(const char16_t* subKey, win::DWORD value) {
  if (value == kTaskbarUnchanged) return kTaskbarUnchanged;
  win::HKEY key = openKey(subKey);
  if (!key) return kTaskbarUnchanged;
  win::DWORD previous = 0;
  readValue(key, &previous);
  win::RegSetValueEx(key, kValueName, 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&value), sizeof value);
  win::RegCloseKey(key);
  return previous;
}

}  // namespace

int Taskbar_GetAutoHide(win::DWORD* value) {
  win::HKEY key = openKey(kAutoHideKey);
  if (!key) return 0;
  if (value) readValue(key, value);
  win::RegCloseKey(key);
  return 1;
}

win::DWORD Taskbar_SetAutoHide(win::DWORD value) { return exchangeValue(kAutoHideKey, value); }

win::DWORD Taskbar_SetOnTop(win::DWORD value) { return exchangeValue(kOnTopKey, value); }

void Taskbar_Update() {
  if (win::HWND taskbar = win::FindWindow(kTaskbarClass, nullptr))
    win::SendMessage(taskbar, win::WM_WININICHANGE, 0, kTaskbarChangeParam);
}

void Taskbar_Hide(win::DWORD* previousAutoHide, win::DWORD* previousOnTop) {
  win::DWORD autoHide = Taskbar_SetAutoHide(1);
  win::DWORD onTop = Taskbar_SetOnTop(0);
  if (previousAutoHide) *previousAutoHide = autoHide;
  if (previousOnTop) *previousOnTop = onTop;
  Taskbar_Update();
}

void Taskbar_Reset(win::DWORD autoHide, win::DWORD onTop) {
  Taskbar_SetAutoHide(autoHide);
  Taskbar_SetOnTop(onTop);
  Taskbar_Update();
}

}  // namespace kiv::cmn
