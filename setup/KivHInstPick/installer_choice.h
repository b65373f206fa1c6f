// Which build of the terminal installer suits the terminal: chosen from the platform name under
// HKEY_LOCAL_MACHINE\Platform (Name).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv::setup {

inline constexpr std::u16string_view kInstallerArmv4 = u"KivHInstArmv4.exe";
inline constexpr std::u16string_view kInstallerArmv5 = u"KivHInstArmv5.exe";

// The installer's file name for a platform name; none (no key, no value, unreadable) gives the
// ARMv5 build.
std::u16string_view InstallerFor(const std::optional<std::u16string>& platformName);

// The string Name under HKEY_LOCAL_MACHINE\Platform as the launcher reads it (a 255-byte
// buffer); none when the key or the value is missing or does not fit.
std::optional<std::u16string> ReadPlatformName();

}  // namespace kiv::setup
