// The driver's values under HKEY_LOCAL_MACHINE "Drivers\NELVO\Laser".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kiv::lzrmw {

// Nothing when the key or value cannot be read (the value's type is not checked).
std::optional<std::uint32_t> ReadRegistryWord(const char16_t* name);
// At most 260 characters.
std::optional<std::u16string> ReadRegistryText(const char16_t* name);
bool WriteRegistryWord(const char16_t* name, std::uint32_t value);

}  // namespace kiv::lzrmw
