// The input defaults of the current terminal type, AppSheet.ini (see paths.h).
#pragma once

#include <string>
#include <string_view>

namespace kiv::gene {

// The single reader of AppSheet.ini: up to 4095 characters through the system profile function.
std::u16string KivGene_GetAppSheetString(std::u16string_view section, std::u16string_view key,
                                         std::u16string_view defaultText = u"");

// The extra field appended to every data record ([ADD_FIELD] NAME, SIZE, DATA); empty while
// the run state's extra-field switch is off.
std::u16string KivGene_GetAddFieldName();
std::u16string KivGene_GetAddFieldSize();
std::u16string KivGene_GetAddFieldData();

}  // namespace kiv::gene
