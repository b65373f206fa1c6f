// Date and time texts: "yyyymmdd" dates, "hhmm"/"hhmmss" times, time stamps of both run
// together. Packed dates are year * 10000 + month * 100 + day (0: no date); day numbers are
// Julian Day Numbers of the proleptic Gregorian calendar, exact from 00010101 to 99991231.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::cmn {

std::int32_t KivDate_DateToJulius(std::int32_t packedDate);  // 0 for date 0
std::int32_t KivDate_JuliusToDate(std::int32_t dayNumber);

// Replaces the process-wide week-day names "%w" uses: seven names separated by commas, Sunday
// first (default "日,月,火,水,木,金,土").
void KivDate_SetWeek(std::u16string_view names);

// 1 when text is 8 characters whose leading-digits value survives the trip to a day number
// and back.
int KivDate_CheckDate(std::u16string_view text);
// 1 when text is 4 or 6 digits with hour <= 23, minute <= 59 and second <= 59.
int KivDate_CheckTime(std::u16string_view text);

// Today's local date (the platform clock), packed.
std::int32_t KivDate_GetToday();

// out := "%08d" of date plus days (leading-digits rule; negative goes back). 0 and out
// unchanged when the date fails KivDate_CheckDate or the result lies outside 0001-01-01 to
// 9999-12-31.
int KivDate_Add(std::u16string_view date, std::u16string_view days, std::u16string& out);

// Completes a short date entry relative to today: 1-2 characters (or 3 starting with a minus)
// are a day offset, 4 are mmdd (this year, or next year once the day has passed), 6 are
// yymmdd (this century), 8 are kept. Other lengths are copied and give 0. Not validated.
int KivDate_Pad(std::u16string& out, std::u16string_view text);

// Formats a time (4 or 6 characters), date (8) or time stamp (12 or 14) with the tokens %Y %y
// %M %m %D %d %w %HH %MM %SS %%. A source of any other length, or date 0, gives an empty out.
// Always 1.
int KivDate_Format(std::u16string_view source, std::u16string_view pattern, std::u16string& out);

}  // namespace kiv::cmn
