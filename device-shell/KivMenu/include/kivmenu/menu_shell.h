// What the menu program does to the terminal around its dialog: waiting for the platform,
// restoring the working folders from the flash backup, the automatic PC-connection switch, the
// key set-up, and the names and registered messages it shares with the status bar and KivReset.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/types.h"

namespace kiv::menu {

inline constexpr char16_t kMenuMutexName[] = u"NELVO_KIVMENU";
inline constexpr char16_t kMenuTitle[] = u"NELVO_KIVMENU";
inline constexpr char16_t kBarClass[] = u"NELVO_CLASS_BEZELBAR";
inline constexpr char16_t kBarTitle[] = u"NELVO_BEZELBAR";
inline constexpr char16_t kBarProgram[] = u"Bezel.exe";
inline constexpr char16_t kResetProgram[] = u"KivReset.exe";
inline constexpr char16_t kWelcomeClass[] = u"WELCOME";

// The registered messages, numbered once per process.
win::UINT RestartMessage();       // "KIV_MENU_RESTART"
win::UINT DeviceStatusMessage();  // "KIVDEV_GET_DEVIE_STATUS"
win::UINT SetIconMessage();       // "KIVDEV_SET_ICON_ENABLED"
// "KIVDEV_WLAN_ENABLED" (wParam non-zero: the wireless LAN is in use): the status bar's message,
// which the menu registers with the others although no program sends it.
win::UINT WlanEnabledMessage();

// Polls the API sets 85, 80 ... 87; with log, appends what each took. 0 all ready (after a
// final second), -1 at the first set that never became ready.
int WaitApiReady(std::string* log);

// <flash>\KIVML: the storage folder the system library names, "\FlashDisk" when it names none.
std::u16string FlashBackupFolder();
// After a cold start (no ..\WORK): the data folders from the flash backup, then ..\WORK.
// WORK is made only when every copy succeeded, so that a failed restore is tried again at the
// next start; false when something could not be restored.
bool RestoreFromFlash();
bool RestoreFolder(const std::u16string& name);

// HKEY_CURRENT_USER "ControlPanel\Comm" "AutoCnct".
int ReadRegDword(win::HKEY root, const char16_t* subkey, const char16_t* name, win::DWORD* value);
int WriteRegDword(win::HKEY root, const char16_t* subkey, const char16_t* name, win::DWORD value);
bool ReadAutoConnect(win::DWORD* value);
void SetAutoConnectOff();
void SetAutoConnectOn();

// The four user keys as F1 to F4 while the menu shows, and back before a program item runs.
void SetMenuKeys();
void ResetMenuKeys();

// Whether a path from the menu's settings names a file of the terminal's own tree (never a host
// path, never above the device root).
bool InsideTerminalTree(const std::u16string& path);

}  // namespace kiv::menu
