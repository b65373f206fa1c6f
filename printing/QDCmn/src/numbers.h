// Number and date text shared by the checks, the formats and the date functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qdcmn {

// Integer text: an optional sign and decimal digits, nothing else (so no blank before or after).
bool IsIntegerText(std::u16string_view text);
// Decimal text: an optional sign, digits with at most one point (a digit on at least one side),
// then an optional exponent ("1e5" counts).
bool IsDecimalText(std::u16string_view text);
// Values of such texts (0 for other text); integers saturate at the 32-bit range.
std::int32_t IntegerValue(std::u16string_view text);
double DecimalValue(std::u16string_view text);

// The calendar's day number of a date and back.
std::int64_t DayNumber(std::int64_t year, std::int64_t month, std::int64_t day);
struct Ymd {
  std::int64_t year, month, day;
};
Ymd FromDayNumber(std::int64_t n);
// An 8-character yyyymmdd text that survives the trip to a day number and back.
std::optional<std::int64_t> ValidDateDayNumber(std::u16string_view date);

}  // namespace qdcmn
