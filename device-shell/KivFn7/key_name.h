// KivFn7 serves several function keys: the same program is installed once per key, and the key
// is the last character of its file name before ".exe" (KivFn7.exe, KivFn8.exe, KivFn9.exe).
#pragma once

#include <cstdint>
#include <string_view>

namespace kiv::fnkey {

// 7, 8 or 9 from the program's path; 0 when the name gives none. The character before a final
// ".exe" (any letter case) counts; a name without that extension gives its last character.
std::uint32_t KeyOfProgramName(std::u16string_view path);

}  // namespace kiv::fnkey
