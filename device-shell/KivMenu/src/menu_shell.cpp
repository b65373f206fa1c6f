#include "kivmenu/menu_shell.h"

#include <array>
#include <cstdio>

#include "common/file_ops.h"
#include "kivapp/terminal_folders.h"
#include "platform/clock/clock.h"
#include "platform/base/lasterror.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "platform/machine/api_ready.h"
#include "platform/machine/hostpath.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry.h"
#include "platform/windows/registered_messages.h"
#include "termsys/termsys.h"

namespace kiv::menu {
namespace {

constexpr char16_t kCommKey[] = u"ControlPanel\\Comm";
constexpr char16_t kAutoConnect[] = u"AutoCnct";

// The order the platform's API sets are asked in: 85 first, and again in its place.
constexpr std::array<win::DWORD, 9> kApiSets{85, 80, 81, 82, 83, 84, 85, 86, 87};
constexpr int kApiAsks = 25;
constexpr win::DWORD kApiPollMs = 200;
constexpr win::DWORD kApiSettleMs = 1000;

// The folders restored after a cold start, in this order.
constexpr std::array<const char16_t*, 5> kRestoredFolders{u"HTOUT", u"MT", u"INI", u"SYSINI", u"PRT"};

// The four user keys 20 to 23 become F1 to F4 in every key mode the menu uses.
constexpr std::array<win::DWORD, 4> kMenuVirtualKeys{0x70, 0x71, 0x72, 0x73};
constexpr win::DWORD kFirstUserKey = 20;
constexpr std::array<win::DWORD, 3> kKeyModes{2, 3, 4};

std::array<win::DWORD, 16> KeyRecord(win::DWORD virtualKey) {
  std::array<win::DWORD, 16> record{};
  record[0] = virtualKey;
  return record;
}

}  // namespace

win::UINT RestartMessage() {
  static const win::UINT message = win::RegisterWindowMessage(u"KIV_MENU_RESTART");
  return message;
}

win::UINT DeviceStatusMessage() {
  static const win::UINT message = win::RegisterWindowMessage(u"KIVDEV_GET_DEVIE_STATUS");
  return message;
}

win::UINT SetIconMessage() {
  static const win::UINT message = win::RegisterWindowMessage(u"KIVDEV_SET_ICON_ENABLED");
  return message;
}

win::UINT WlanEnabledMessage() {
  static const win::UINT message = win::RegisterWindowMessage(u"KIVDEV_WLAN_ENABLED");
  return message;
}

int WaitApiReady(std::string* log) {
  for (const win::DWORD set : kApiSets) {
    const std::uint64_t start = kiv::clock::NowMs();
    if (log != nullptr) *log += "APIReady(" + std::to_string(set) + ")=";
    bool ready = false;
    for (int ask = 0; ask < kApiAsks; ++ask) {
      if (win::IsAPIReady(set)) {
        ready = true;
        break;
      }
      win::Sleep(kApiPollMs);
    }
    if (log != nullptr) {
      char line[64];
      std::snprintf(line, sizeof line, "0x%08x : %u msec\n", ready ? 0u : 0xFFFFFFFFu,
                    static_cast<unsigned>(kiv::clock::NowMs() - start));
      *log += line;
    }
    if (!ready) return -1;
  }
  win::Sleep(kApiSettleMs);
  return 0;
}

std::u16string FlashBackupFolder() {
  std::array<char16_t, win::MAX_PATH + 1> name{};
  SysGetSystemName(1, name.data());
  std::u16string flash = name.data();
  if (flash.empty()) flash = u"\\FlashDisk";
  return flash + u"\\KIVML";
}

bool RestoreFolder(const std::u16string& name) {
  const std::u16string local = kiv::app::SiblingFolder(name);
  win::CreateDirectory(local.c_str(), nullptr);
  const std::u16string backup = FlashBackupFolder() + u"\\" + name;
  const win::DWORD attributes = win::GetFileAttributes(backup.c_str());
  if (attributes == win::INVALID_FILE_ATTRIBUTES) return true;  // nothing was backed up
  const win::DWORD local_attributes = win::GetFileAttributes(local.c_str());
  if (local_attributes == win::INVALID_FILE_ATTRIBUTES) return false;
  return kiv::cmn::Kiv_CopyFindFile(backup.c_str(), u"*.*", local.c_str()) == 1;
}

bool RestoreFromFlash() {
  const std::u16string work = kiv::app::SiblingFolder(u"WORK");
  if (win::GetFileAttributes(work.c_str()) != win::INVALID_FILE_ATTRIBUTES) return true;
  bool restored = true;
  for (const char16_t* name : kRestoredFolders) {
    if (!RestoreFolder(name)) {
      std::fprintf(stderr, "KivMenu: the folder %s could not be restored from the flash backup\n",
                   kiv::text::Utf16ToUtf8(name).c_str());
      restored = false;
    }
  }
  // WORK marks a finished restore: without it the next start restores again.
  if (restored) win::CreateDirectory(work.c_str(), nullptr);
  return restored;
}

int ReadRegDword(win::HKEY root, const char16_t* subkey, const char16_t* name, win::DWORD* value) {
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(root, subkey, 0, win::KEY_READ, &key) != win::ERROR_SUCCESS) return 0;
  win::DWORD type = 0;
  win::DWORD size = sizeof(win::DWORD);
  win::DWORD read = 0;
  const win::LONG status = win::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<win::BYTE*>(&read), &size);
  win::RegCloseKey(key);
  if (status != win::ERROR_SUCCESS || size != sizeof(win::DWORD)) return 0;
  *value = read;
  return 1;
}

int WriteRegDword(win::HKEY root, const char16_t* subkey, const char16_t* name, win::DWORD value) {
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(root, subkey, 0, win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS) return 0;
  const win::LONG status = win::RegSetValueEx(key, name, 0, win::REG_DWORD, reinterpret_cast<const win::BYTE*>(&value),
                                              sizeof value);
  win::RegCloseKey(key);
  return status == win::ERROR_SUCCESS ? 1 : 0;
}

bool ReadAutoConnect(win::DWORD* value) { return ReadRegDword(win::HKEY_CURRENT_USER, kCommKey, kAutoConnect, value) == 1; }
void SetAutoConnectOff() { WriteRegDword(win::HKEY_CURRENT_USER, kCommKey, kAutoConnect, 0); }
void SetAutoConnectOn() { WriteRegDword(win::HKEY_CURRENT_USER, kCommKey, kAutoConnect, 1); }

void SetMenuKeys() {
  for (std::size_t i = 0; i < kMenuVirtualKeys.size(); ++i) {
    const auto record = KeyRecord(kMenuVirtualKeys[i]);
    SysSetNormalUserDefineKey(kFirstUserKey + static_cast<win::DWORD>(i), record.data());
  }
  for (const win::DWORD mode : kKeyModes) {
    for (std::size_t i = 0; i < kMenuVirtualKeys.size(); ++i) {
      const auto record = KeyRecord(kMenuVirtualKeys[i]);
      SysSetUserDefineKey(mode, kFirstUserKey + static_cast<win::DWORD>(i), record.data());
    }
  }
  SysSetUserDefineKeyState(1);
  SysSetEmulateMouseState(0);
  SysSetFnKeyOperation(0x1C7F);
  SysSetInputMode(1);
}

void ResetMenuKeys() {
  SysSetUserDefineKeyState(0);
  SysSetFnKeyOperation(0);
  SysSetEnableKeyMode(0x1F);
  SysSetInputMode(0);
}

bool InsideTerminalTree(const std::u16string& path) {
  if (path.empty() || path[0] == u'/') return false;
  const auto resolved = kiv::machine::Resolve(path);
  if (!resolved) return false;
  const std::filesystem::path device = kiv::machine::DeviceRoot().lexically_normal();
  return resolved->root.lexically_normal() == device;
}

}  // namespace kiv::menu
