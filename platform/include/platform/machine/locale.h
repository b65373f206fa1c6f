// The system default locale of the machine (its language id): the country name and the date,
// time and number formatting that programs ask the system for. Pictures follow the system's
// date and time formatting: d dd ddd dddd, M MM MMM MMMM, y yy yyyy, g gg; h hh H HH m mm s ss
// t tt; text in single quotes is copied ('' is one quote); any other character is copied.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace kiv::locale {

// The English name of the locale's country ("Japan" for 0x0411, "United States" for 0x0409);
// empty for a language id this layer does not know.
std::u16string EnglishCountryName(win::WORD langId);
// Of the current machine's language id.
std::u16string EnglishCountryName();

// A day (year, month, day of the SYSTEMTIME; the day of week is computed) or a time of day
// (hour, minute, second) by a picture, in the current machine's locale. Nothing for fields out
// of range.
std::optional<std::u16string> FormatDate(const win::SYSTEMTIME& day, std::u16string_view picture);
std::optional<std::u16string> FormatTime(const win::SYSTEMTIME& time, std::u16string_view picture);

// A number given as text ([-]digits[.digits], nothing else) with a fixed count of decimals
// (0 to 9, rounded half away from zero), a leading zero, groups of three separated by ",", the
// decimal separator "." and the minus sign in front. Nothing for text of another form.
std::optional<std::u16string> FormatNumber(std::u16string_view number, int decimals);

}  // namespace kiv::locale
