// The library's state (data root, system folder, clipboard format names, the WLAN settings
// file) and the paths, settings and text results built from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error_codes.h"
#include "kivsub/kivsub.h"
#include "platform/base/types.h"

namespace kiv::kivsub {

struct LibraryState {
  std::u16string root;
  std::u16string system;
  std::u16string maskFormatName = u"ツールバーのボタン マスク";
  std::u16string faceFormatName = u"ツールバーのボタン イメージ";
  std::u16string wlanSettingsFile;

  // Both paths are set: nothing is ever built relative to the current folder.
  bool Ready() const { return !root.empty() && !system.empty(); }
};

LibraryState& State();

// base joined with each part by one backslash; nothing when the result would not fit a
// MAX_PATH buffer (never cut).
std::optional<std::u16string> JoinPath(std::u16string_view base, std::initializer_list<std::u16string_view> parts);

// The language folder name of {system}\APPMAN.
std::u16string AppLanguage();
// Settings of KivGene.ini in {system}\APPMAN\{applang}: the first device type ("9"), the
// generator language ("en") and the terminal install folder (empty).
std::u16string DeviceType();
std::u16string GeneratorLanguage();
std::u16string TerminalInstallFolder();
// {system}\GENEMAN\{device}\{lang}\APPINI\AppSheet.ini.
std::optional<std::u16string> AppSheetPath();

// "\r\n" written as four characters in an INI value becomes a line break.
std::u16string WithLineBreaks(std::u16string text);

KivSubText MakeText(std::u16string_view text);

// A text argument; null reads as empty.
inline std::u16string_view Arg(const char16_t* text) { return text != nullptr ? text : u""; }

}  // namespace kiv::kivsub
