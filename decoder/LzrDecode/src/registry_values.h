// The decoder's values under the laser driver's registry key, opened read-only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kiv::lzr {

inline constexpr char16_t kLaserKey[] = u"Drivers\\NELVO\\Laser";

std::optional<std::uint32_t> ReadLaserDword(const char16_t* name);
// A string value of at most maxBytes bytes with its terminator.
std::optional<std::u16string> ReadLaserString(const char16_t* name, std::uint32_t maxBytes);

}  // namespace kiv::lzr
