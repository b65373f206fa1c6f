// Where the laser settings files live: "\<volume>\<settings folder>\<file>", the volume being
// the first root folder of the mounted kind whose name starts as asked, the settings folder the
// registry string "SettingFolder" under HKLM\Drivers\NELVO ("System Settings" when absent or
// empty).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::lzr {

inline constexpr std::u16string_view kFlashVolume = u"FlashDisk";
inline constexpr std::u16string_view kDocumentsVolume = u"Documents and Settings";
inline constexpr std::u16string_view kSettingsFileName = u"LZRDRV.ini";
inline constexpr std::u16string_view kDecoderSettingsFileName = u"LZRDecoder.ini";

// The first root entry that is a folder (and, when mounted is set, a mounted volume: the
// temporary attribute) whose name begins with prefix, compared case-sensitively.
std::optional<std::u16string> FindSettingsVolume(std::u16string_view prefix, bool mounted);
std::u16string SettingFolder();
// "\volume\folder\file".
std::u16string SettingsPath(std::u16string_view volume, std::u16string_view file);
// Creates every folder on the way to the file (errors, an existing folder among them, ignored).
void CreateFoldersOf(std::u16string_view path);

}  // namespace kiv::lzr
