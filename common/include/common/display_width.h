// Display width of mixed half-width and full-width text, in half-width cells.
#pragma once

#include <cstdint>
#include <string_view>

namespace kiv::cmn {

// A half-width character (Unicode East-Asian width Na or H: Basic Latin, half-width katakana
// and forms) counts 1, every other character 2; a surrogate pair is one character.
std::int32_t Kiv_GetDispLen(std::u16string_view text);

}  // namespace kiv::cmn
