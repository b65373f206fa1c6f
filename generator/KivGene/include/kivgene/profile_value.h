// One value of a file read through the system profile functions, as the generator reads its
// settings, AppSheet.ini and the [INI] and [DATASHEET] sections of the design INI.
#pragma once

#include <string>
#include <string_view>

namespace kiv::gene {

// Up to 4095 characters, or defaultText when the key is missing.
std::u16string ReadProfileValue(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                                std::u16string_view defaultText = u"");

}  // namespace kiv::gene
