#include "lzrreading/settings_volume.h"

#include <array>
#include <vector>

#include "platform/files/files.h"
#include "platform/base/lasterror.h"
#include "platform/registry/registry.h"

namespace kiv::lzr {

std::optional<std::u16string> FindSettingsVolume(std::u16string_view prefix, bool mounted) {
  win::WIN32_FIND_DATA entry{};
  const win::HANDLE find = win::FindFirstFile(u"\\*.*", &entry);
  if (find == win::INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::u16string> volume;
  do {
    const win::DWORD wanted =
        win::FILE_ATTRIBUTE_DIRECTORY | (mounted ? win::FILE_ATTRIBUTE_TEMPORARY : win::DWORD{0});
    const std::u16string_view name(entry.cFileName);
    if ((entry.dwFileAttributes & wanted) == wanted && name.starts_with(prefix)) volume = std::u16string(name);
  } while (!volume && win::FindNextFile(find, &entry));
  win::FindClose(find);
  return volume;
}

std::u16string SettingFolder() {
  win::HKEY key = 0;
  std::u16string folder;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, u"Drivers\\NELVO", 0, win::KEY_QUERY_VALUE, &key) ==
      win::ERROR_SUCCESS) {
    std::array<char16_t, 261> text{};
    win::DWORD type = 0, size = static_cast<win::DWORD>(2 * (text.size() - 1));
    if (win::RegQueryValueEx(key, u"SettingFolder", nullptr, &type, reinterpret_cast<win::BYTE*>(text.data()), &size) ==
            win::ERROR_SUCCESS &&
        type == win::REG_SZ)
      folder = text.data();
    win::RegCloseKey(key);
  }
  return folder.empty() ? u"System Settings" : folder;
}

std::u16string SettingsPath(std::u16string_view volume, std::u16string_view file) {
  std::u16string path = u"\\";
  path += volume;
  path += u'\\';
  path += SettingFolder();
  path += u'\\';
  path += file;
  return path;
}

void CreateFoldersOf(std::u16string_view path) {
  for (std::size_t i = path.find(u'\\'); i != std::u16string_view::npos; i = path.find(u'\\', i + 1)) {
    if (i == 0) continue;
    const std::u16string folder(path.substr(0, i));
    win::CreateDirectory(folder.c_str(), nullptr);
  }
}

}  // namespace kiv::lzr
