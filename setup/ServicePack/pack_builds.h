// The two service packs built from one source: the laser driver pack and the Bluetooth library
// pack. Each library is compiled with KIV_PACK_BUILD naming its table.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "platform/base/types.h"
#include "platform/registry/registry.h"

namespace kiv::setup {

struct PackFile {
  std::u16string_view name;
  std::u16string_view targetFolder;
  bool install = true;  // false: the staged file is deleted instead
};

// A registry key deleted at Install_Exit.
struct PackKey {
  win::HKEY root;
  std::u16string_view key;
};

// A registry value written at Uninstall_Exit (its key made when missing). The value is text as
// the table gives it: REG_SZ the string; REG_BINARY hexadecimal text, two digits a byte (read as
// "%x" reads them); REG_DWORD a number; REG_MULTI_SZ the strings, each ended by a NUL.
struct PackValue {
  win::HKEY root;
  std::u16string_view key;
  std::u16string_view name;
  win::DWORD type;  // 1, 3, 4 or 7
  std::u16string_view value;
};

struct PlatformRow {
  std::u16string_view name;
  std::u16string_view type;
  win::DWORD lowestBuild;  // 0 with highestBuild 0: any build
  win::DWORD highestBuild;
  int language;  // 1 Japanese, 0 English
  bool checkName;
};

// How the system language's name picks a platform row's language.
enum class LanguageRule {
  JapaneseOrNot,      // "日本語" needs language 1, any other name 0
  EnglishOrJapanese,  // "English (United States)" needs 0, "日本語" 1, any other name fits
};

struct PackBuild {
  std::u16string_view stagingFolder;
  std::u16string_view backupFolder;
  std::u16string_view versionValue;  // under HKLM "SOFTWARE\NELVO\Service Pack"
  std::u16string_view version;
  std::u16string_view appKey;  // HKLM, its InstlDirCnt set to 0
  std::span<const PackFile> files;
  std::span<const PlatformRow> platforms;
  LanguageRule languageRule;
  std::span<const PackKey> deletedKeys;           // at Install_Exit
  std::span<const std::u16string_view> deletedFiles;  // device paths, at Install_Exit
  std::span<const PackValue> uninstallValues;     // at Uninstall_Exit
};

inline constexpr std::u16string_view kStartupFolder = u"\\Windows\\スタートアップ";

inline constexpr std::array<PackFile, 3> kLaserFiles = {{
    {u"LzrMw.dll", u"\\Windows"},
    {u"LzrDecode.dll", u"\\Windows"},
    {u"PackSweep.exe", kStartupFolder},
}};
inline constexpr std::array<PlatformRow, 1> kLaserPlatforms = {{
    {u"NELVO ZK107 CE5.00", u"Gorvel", 5138, 5138, 1, true},
}};
// Both builds delete no key and no file and write no value; the lists stay for a pack that does.
inline constexpr PackBuild kLaserPack = {u"\\Temp\\ServicePack", u"\\Temp\\ServicePackOld", u"Laser Version", u"1.01",
                                         u"SOFTWARE\\Apps\\NELVO VRQ3J Laser 101", kLaserFiles, kLaserPlatforms,
                                         LanguageRule::JapaneseOrNot, {}, {}, {}};

inline constexpr std::array<PackFile, 4> kBluetoothFiles = {{
    {u"RadioLib.dll", u"\\Windows"},
    {u"RadioLib_orig.dll", u"\\Windows"},
    {u"RadioWrapperDriver.dll", u"\\Windows"},
    {u"PackSweep.exe", kStartupFolder},
}};
inline constexpr std::array<PlatformRow, 2> kBluetoothPlatforms = {{
    {u"NELVO ZK102 CE5.00", u"Tessan", 0, 0, 1, true},
    {u"NELVO ZK107 CE5.00", u"Gorvel", 0, 0, 1, true},
}};
inline constexpr PackBuild kBluetoothPack = {u"\\Temp\\RSP300", u"\\Temp\\RSP300Old", u"Bluetooth Library Version",
                                             u"3.00", u"SOFTWARE\\Apps\\NELVO Bluetooth Library Version 3.00",
                                             kBluetoothFiles, kBluetoothPlatforms, LanguageRule::EnglishOrJapanese,
                                             {}, {}, {}};

}  // namespace kiv::setup
