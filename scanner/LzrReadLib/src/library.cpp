#include "library.h"

#include <array>
#include <mutex>
#include <string_view>

#include "imager.h"
#include "platform/base/lasterror.h"
#include "platform/process/module.h"
#include "platform/registry/registry.h"

namespace kiv::lzrreadlib {
namespace {

struct LaserLibrary {
  std::u16string_view code;  // searched in the platform name
  std::u16string_view path;  // empty: the platform has none
};
constexpr std::array<LaserLibrary, 10> kLaserLibraries{{
    {u"ZK108", u"\\Windows\\LzrLib.dll"},
    {u"ZK107", u"\\Windows\\LzrLib.dll"},
    {u"ZK113", u"\\Windows\\LzrLib.dll"},
    {u"ZK102", u"\\Windows\\LZRLib.dll"},
    {u"ZK112", u"\\Windows\\LZRLib.dll"},
    {u"ZK110", u"\\Windows\\BMXDRV.dll"},
    {u"ZK114", u"\\Windows\\BMXDRV.dll"},
    {u"ZK109", u""},
    {u"ZK111", u""},
    {u"ZK-15", u""},
}};

constexpr win::DWORD kReaderKindAddress = 106;
constexpr std::uint32_t kImagerBit = 0x4;

// Nothing when the key is missing; an empty name when it holds none.
bool ReadPlatformName(std::u16string* name) {
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, u"Platform", 0, win::KEY_QUERY_VALUE, &key) != win::ERROR_SUCCESS)
    return false;
  std::array<char16_t, 257> text{};
  win::DWORD type = 0, size = 512;
  if (win::RegQueryValueEx(key, u"Name", nullptr, &type, reinterpret_cast<win::BYTE*>(text.data()), &size) ==
      win::ERROR_SUCCESS)
    *name = text.data();
  win::RegCloseKey(key);
  return true;
}

bool ImagerTerminal(Library& lib) {
  lib.eeprom = win::LoadLibrary(u"eeprom.dll");
  if (lib.eeprom == 0) return false;
  using E2pRead = win::BOOL (*)(win::DWORD, win::BYTE*, win::DWORD);
  const auto read = reinterpret_cast<E2pRead>(win::GetProcAddress(lib.eeprom, "E2pRead"));
  std::uint32_t word = 0;
  return read != nullptr && read(kReaderKindAddress, reinterpret_cast<win::BYTE*>(&word), 4) && (word & kImagerBit) != 0;
}

struct Holder {
  std::once_flag once;
  Library lib;
  ~Holder() {
    if (lib.imagerBacked) imager::Stop();
    if (lib.laser != 0) win::FreeLibrary(lib.laser);
    if (lib.eeprom != 0) win::FreeLibrary(lib.eeprom);
  }
};

Holder& holder() {
  static Holder h;  // goes with the library: the imager's thread is stopped first
  return h;
}

void Find(Library& lib) {
  if (!ReadPlatformName(&lib.platformName)) return;
  for (std::size_t row = 0; row < kLaserLibraries.size(); ++row)
    if (lib.platformName.find(kLaserLibraries[row].code) != std::u16string::npos) lib.platform = row + 1;
  if (!ImagerTerminal(lib)) {
    if (lib.platform != 0 && !kLaserLibraries[lib.platform - 1].path.empty())
      lib.laser = win::LoadLibrary(std::u16string(kLaserLibraries[lib.platform - 1].path).c_str());
    return;
  }
  imager::Start(lib.platform, lib.platformName);
  lib.imagerBacked = true;
}

}  // namespace

const Library& Lib() {
  Holder& h = holder();
  std::call_once(h.once, [&h] { Find(h.lib); });
  return h.lib;
}

}  // namespace kiv::lzrreadlib
