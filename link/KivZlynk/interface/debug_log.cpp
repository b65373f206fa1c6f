// The library's settings in the registry (debug level, terminal root, the terminal's delete and
// move, the listening address, the terminal's USB drivers) and its per-port debug logs in the calling program's folder.
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "library.h"
#include "../src/pc_files.h"
#include "platform/base/handles.h"
#include "platform/clock/systemtime.h"
#include "platform/clock/wait.h"
#include "platform/named/mutexes.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"

namespace kiv::zly {
namespace {

constexpr const char16_t* kSettingsKey = u"Software\\NELVO\\QDSYS\\BSI";

// A string value of the library's key; none when the key or the value is missing.
std::optional<std::u16string> RegistryText(const char16_t* name) {
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kSettingsKey, 0, win::KEY_READ, &key) != 0) return std::nullopt;
  char16_t buffer[512] = {};
  win::DWORD size = sizeof buffer - sizeof(char16_t);
  win::DWORD type = 0;
  const win::LONG r = win::RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<win::BYTE*>(buffer), &size);
  win::RegCloseKey(key);
  if (r != 0) return std::nullopt;
  return std::u16string(buffer);
}

}  // namespace

int ReadDebugLevel() {
  const auto text = RegistryText(u"ZLYDbgLogLvl");
  if (!text) return 0;
  int level = 0;
  for (char16_t c : *text) {
    if (c < u'0' || c > u'9') break;
    level = level * 10 + (c - u'0');
    if (level > 1000) break;
  }
  return level;
}

void ReadLinkSettings(Library& lib) {
  if (const auto root = RegistryText(u"ZLYTerminalRoot")) lib.settings.terminalRoot = pc::Narrow(*root);
  if (const auto on = RegistryText(u"ZLYTerminalDelete")) lib.settings.terminalMayDelete = *on != u"0";
  if (const auto on = RegistryText(u"ZLYTerminalMove")) lib.settings.terminalMayMove = *on != u"0";
  if (const auto address = RegistryText(u"ZLYBindAddress")) lib.bindAddress = pc::Narrow(*address);
  // The terminal's USB drivers: their device-interface class and hardware id.
  lib.usbSettings = DefaultUsbSettings();
  if (const auto text = RegistryText(u"ZLYUsbInterface")) {
    if (const auto guid = ParseGuid(pc::Narrow(*text))) lib.usbSettings.interfaceClass = *guid;
  }
  if (const auto id = RegistryText(u"ZLYUsbHardwareId")) lib.usbSettings.hardwareId = pc::Narrow(*id);
  lib.irdaAdapter = RegistryText(u"ZLYIrdaAdapter").value_or(std::u16string(kDefaultIrdaAdapter));
}

void WriteDebugLog(int port, std::string_view text, bool timeStamp) {
  char name[64];
  std::snprintf(name, sizeof name, "ZLYNKLIBDebugLog_%d.txt", port);
  const std::filesystem::path path = kiv::process::ProgramFolder() / name;
  // One writer at a time per log file, across threads and processes.
  std::string mutexName = path.string();
  const win::HANDLE mutex = win::CreateMutex(nullptr, win::FALSE, pc::Wide(mutexName).c_str());
  if (mutex != 0) win::WaitForSingleObject(mutex, win::INFINITE);
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (out) {
      if (timeStamp) {
        win::SYSTEMTIME t{};
        win::GetLocalTime(&t);
        char stamp[40];
        std::snprintf(stamp, sizeof stamp, "%02d/%02d %02d:%02d:%02d %03d  ", t.wMonth, t.wDay, t.wHour, t.wMinute,
                      t.wSecond, t.wMilliseconds);
        out << stamp;
      }
      out << text;
    }
  }
  if (mutex != 0) {
    win::ReleaseMutex(mutex);
    win::CloseHandle(mutex);
  }
}

}  // namespace kiv::zly
