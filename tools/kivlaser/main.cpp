// kivlaser: fits a terminal machine with a laser scanner, as the terminal's set-up leaves it: the
// laser driver and the system library's driver registered as stream drivers (their libraries in
// the program folder, \KIV\BIN unless told), the EEPROM word that says a laser is fitted, the
// platform's laser library in \Windows and a flash volume. A screen of
// the machine then reads bar codes through the laser road (reader library, driver, decoder).
//
//   kivlaser --root <machine folder> [--program-folder <device folder>]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "eeprom/eeprom.h"
#include "platform/base/lasterror.h"
#include "platform/files/files.h"
#include "platform/machine/machine.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"

namespace {

// Where the EEPROM says which scanner is fitted, and the word for a laser.
constexpr win::DWORD kScannerWordAddress = 106;
constexpr win::DWORD kLaserFitted = 1;
// The platform whose laser library the reader library loads (LzrLib.dll of platform 3).
constexpr std::u16string_view kPlatformName = u"ZK113";
constexpr char kPlatformLibrary[] = "LzrLibP3.dll";
// Libraries the terminal's programs load by name from their own folder: the reader library, the
// laser driver, the system library's driver and the EEPROM the driver reads.
constexpr const char* kProgramLibraries[] = {"LzrReadLib.dll", "LzrMw.dll", "TermSys.dll", "eeprom.dll"};

struct StreamDriver {
  const char16_t* key;
  std::u16string_view prefix;
  std::u16string_view dll;
};
// The laser, and the system library's driver that gives the good-read signals.
constexpr StreamDriver kDrivers[] = {{u"Drivers\\BuiltIn\\Laser", u"LSC", u"LzrMw.dll"},
                                     {u"Drivers\\BuiltIn\\SysDrv", u"SLD", u"TermSys.dll"}};

bool SetText(win::HKEY key, const char16_t* name, std::u16string_view text) {
  const std::u16string value(text);
  return win::RegSetValueEx(key, name, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(value.c_str()),
                            static_cast<win::DWORD>(2 * (value.size() + 1))) == win::ERROR_SUCCESS;
}

bool SetTexts(const char16_t* path, std::initializer_list<std::pair<const char16_t*, std::u16string_view>> values) {
  win::HKEY key = 0;
  if (win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      win::ERROR_SUCCESS)
    return false;
  bool set = true;
  for (const auto& [name, text] : values) set = SetText(key, name, text) && set;
  win::RegCloseKey(key);
  return set;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "kivlaser: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string programFolder = "KIV/BIN";
  if (argc == 5 && std::string_view(argv[3]) == "--program-folder") programFolder = argv[4];
  else if (argc != 3) argc = 0;
  if (argc == 0 || std::string_view(argv[1]) != "--root")
    return Fail("usage: kivlaser --root <machine folder> [--program-folder <device folder>]");
  kiv::machine::Use(argv[2]);
  if (kiv::machine::Current().kind != kiv::machine::Kind::Terminal) return Fail(std::string(argv[2]) + " is no terminal");
  for (const StreamDriver& driver : kDrivers)
    if (!SetTexts(driver.key, {{u"Prefix", driver.prefix}, {u"Dll", driver.dll}})) return Fail("cannot register a driver");
  if (!SetTexts(u"Platform", {{u"Name", kPlatformName}})) return Fail("cannot name the platform");
  if (!kiv::eeprom::WriteWord(kScannerWordAddress, kLaserFitted)) return Fail("cannot write the EEPROM");
  const std::filesystem::path device = kiv::machine::DeviceRoot();
  std::error_code ec;
  std::filesystem::create_directories(device / "Windows", ec);
  std::filesystem::create_directories(device / "FlashDisk", ec);
  win::SetFileAttributes(u"\\FlashDisk", win::FILE_ATTRIBUTE_DIRECTORY | win::FILE_ATTRIBUTE_TEMPORARY);
  // A copy, not a link: the device's paths never lead out of its file tree.
  std::filesystem::copy_file(kiv::process::ProgramFolder() / kPlatformLibrary, device / "Windows" / "LzrLib.dll",
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return Fail("cannot install " + std::string(kPlatformLibrary) + ": " + ec.message());
  std::replace(programFolder.begin(), programFolder.end(), '\\', '/');
  const std::filesystem::path programs = device / std::filesystem::path(programFolder).relative_path();
  std::filesystem::create_directories(programs, ec);
  for (const char* library : kProgramLibraries) {
    std::filesystem::copy_file(kiv::process::ProgramFolder() / library, programs / library,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return Fail("cannot install " + std::string(library) + ": " + ec.message());
  }
  return 0;
}
