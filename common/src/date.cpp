/*
 * Checks, shifts, completes and formats dates held as packed numbers such as 20240305. The
 * calendar work rests on two conversions, packed date to day number and back: validity is a round
 * trip through both, and adding days is plain addition between them. Formatting splits the source
 * text into numbers by its length, then replaces the pattern's tokens from left to right. The only
 * state shared between calls is the list of week-day names, which a mutex guards.
 */
#include "common/date.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/codepage/format.h"
#include "platform/clock/systemtime.h"
#include "platform/text/text.h"

namespace kiv::cmn {
namespace {

std::int32_t LeadingLong(std::u16string_view text) { return kiv::text::ParseLong(text); }

// The week-day names are set once at start-up but read from any thread.
struct WeekNames {
  std::mutex mutex;
  std::u16string names = u"日,月,火,水,木,金,土";
};

WeekNames& Week() {
  static WeekNames week;
  return week;
}

// Gives the name at position weekDay, 0 being Sunday, or an empty text when the list is too short.
// The list is copied under the lock, so the search runs without holding it.
std::u16string WeekDayName(int weekDay) {
  std::u16string names;
  {
    WeekNames& week = Week();
    std::lock_guard lock(week.mutex);
    names = week.names;
  }
  std::u16string_view rest(names);
  for (int i = 0; i < weekDay; ++i) {
    const std::size_t comma = rest.find(u',');
    if (comma == std::u16string_view::npos) return {};
    rest.remove_prefix(comma + 1);
  }
  return std::u16string(rest.substr(0, rest.find(u',')));
}

win::SYSTEMTIME LocalNow() {
  win::SYSTEMTIME now;
  win::GetLocalTime(&now);
  return now;
}

std::int32_t Packed(const win::SYSTEMTIME& t) { return t.wYear * 10000 + t.wMonth * 100 + t.wDay; }

// date is packed as year, month, day; 0 means no date.
struct DateTime {
  std::int32_t date = 0;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
};

void TakeTime(std::u16string_view time, DateTime& value) {
  value.hour = LeadingLong(time.substr(0, 2));
  value.minute = LeadingLong(time.substr(2, 2));
  value.second = time.size() >= 6 ? LeadingLong(time.substr(4, 2)) : 0;
}

bool TakeDateTime(std::u16string_view source, DateTime& value) {
  switch (source.size()) {
    case 4:
    case 6:
      // A time without a date gets date 1, because KivDate_Format leaves its output empty for date
      // 0. Date tokens then print year 0000, month 00 and day 01.
      value.date = 1;
      TakeTime(source, value);
      return true;
    case 8:
      value.date = LeadingLong(source);
      return true;
    case 12:
    case 14:
      value.date = LeadingLong(source.substr(0, 8));
      TakeTime(source.substr(8), value);
      return true;
    default:
      return false;
  }
}

enum class Token { Year4, Year2, Hour, Minute, Second, Month, MonthBlank, Day, DayBlank, WeekDay, Percent };

struct TokenText {
  std::u16string_view text;
  Token token;
};

// Tested in this order at each position: the three-letter tokens before the two-letter ones
// they start with ("%MM" is the minute, "%M" the month).
constexpr std::array<TokenText, 11> kTokens{{
    {u"%Y", Token::Year4},
    {u"%y", Token::Year2},
    {u"%HH", Token::Hour},
    {u"%MM", Token::Minute},
    {u"%SS", Token::Second},
    {u"%M", Token::Month},
    {u"%m", Token::MonthBlank},
    {u"%D", Token::Day},
    {u"%d", Token::DayBlank},
    {u"%w", Token::WeekDay},
    {u"%%", Token::Percent},
}};

// Takes the packed date apart by division: 20240305 gives century 20, year2 24, month 3 and day 5.
std::u16string TokenValue(Token token, const DateTime& value) {
  const std::int32_t century = value.date / 1000000;
  const std::int32_t year2 = value.date % 1000000 / 10000;
  const std::int32_t month = value.date % 10000 / 100;
  const std::int32_t day = value.date % 100;
  switch (token) {
    case Token::Year4: return kiv::text::Format(u"%02d%02d", century, year2);
    case Token::Year2: return kiv::text::Format(u"%02d", year2);
    case Token::Hour: return kiv::text::Format(u"%02d", value.hour);
    case Token::Minute: return kiv::text::Format(u"%02d", value.minute);
    case Token::Second: return kiv::text::Format(u"%02d", value.second);
    case Token::Month: return kiv::text::Format(u"%02d", month);
    case Token::MonthBlank: return kiv::text::Format(u"%2d", month);
    case Token::Day: return kiv::text::Format(u"%02d", day);
    case Token::DayBlank: return kiv::text::Format(u"%2d", day);
    case Token::WeekDay: {
      // The remainder counts from Sunday = 0. For 20000101 the day number is 2451545, and 2451546
      // % 7 is 6, Saturday, the seventh name.
      const std::int64_t dayNumber = KivDate_DateToJulius(value.date);
      return WeekDayName(static_cast<int>((dayNumber + 1) % 7));
    }
    case Token::Percent: return u"%%";
  }
  return {};
}

// The first and last dates the day numbers are exact for.
constexpr std::int32_t kFirstDate = 10101;
constexpr std::int32_t kLastDate = 99991231;

}  // namespace

std::int32_t KivDate_DateToJulius(std::int32_t packedDate) {
  if (packedDate == 0) return 0;
  std::int32_t year = packedDate / 10000;
  std::int32_t month = packedDate % 10000 / 100;
  const std::int32_t day = packedDate % 100;
  // January and February count as months 13 and 14 of the year before, so a leap day is the last
  // day of the counted year and shifts no later month.
  if (month < 3) {
    month += 12;
    year -= 1;
  }
  const std::int32_t a = year / 100;
  const std::int32_t b = year - 100 * a;
  // The stored day numbers of the system come from these double products cut toward zero.
  const auto monthDays = static_cast<std::int64_t>((month + 1) * 30.6);
  const auto yearDays = static_cast<std::int64_t>(b * 365.25);
  const auto centuryDays = static_cast<std::int64_t>(a * 36524.25);
  return static_cast<std::int32_t>(monthDays + yearDays + centuryDays + day + 1720997);
}

std::int32_t KivDate_JuliusToDate(std::int32_t dayNumber) {
  // The inverse of KivDate_DateToJulius: takes off whole cycles of 400, 100, 4 and 1 years
  // (146097, 36524, 1461 and 365 days), then groups of 5, 2 and 1 months (153, 61 and 31 days),
  // with years starting in March.
  std::int64_t r = static_cast<std::int64_t>(dayNumber) - 1721120;  // day 0: 1 March of year 0
  const std::int64_t c4 = r / 146097;
  r -= 146097 * c4;
  std::int64_t c = r / 36524;
  // The leap day ending a 400-year cycle would open a fifth century, and one ending a 4-year cycle
  // a fifth year; both are held at 3. For 20000229, r is 146096 here, so c goes from 4 to 3; later
  // y1 does the same, leaving r = 365, which comes out as month 2, day 29.
  if (c == 4) c = 3;
  r -= 36524 * c;
  const std::int64_t q = r / 1461;
  r -= 1461 * q;
  std::int64_t y1 = r / 365;
  if (y1 == 4) y1 = 3;
  r -= 365 * y1;
  const std::int64_t m5 = r / 153;
  r -= 153 * m5;
  const std::int64_t m2 = r / 61;
  r -= 61 * m2;
  const std::int64_t m1 = r / 31;
  const std::int64_t day = r - 31 * m1 + 1;
  std::int64_t year = 400 * c4 + 100 * c + 4 * q + y1;
  std::int64_t month = 5 * m5 + 2 * m2 + m1 + 3;
  if (month > 12) {
    month -= 12;
    year += 1;
  }
  return static_cast<std::int32_t>(year * 10000 + month * 100 + day);
}

void KivDate_SetWeek(std::u16string_view names) {
  WeekNames& week = Week();
  std::lock_guard lock(week.mutex);
  week.names = names;
}

int KivDate_CheckDate(std::u16string_view text) {
  if (text.size() != 8) return 0;
  const std::int32_t packed = LeadingLong(text);
  // A day that does not exist comes back as another date: 20230230 has the day number of 20230302,
  // so the comparison fails.
  return KivDate_JuliusToDate(KivDate_DateToJulius(packed)) == packed ? 1 : 0;
}

int KivDate_CheckTime(std::u16string_view text) {
  if (text.size() != 4 && text.size() != 6) return 0;
  for (const char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
  }
  // Works on bare digits, so the loop above must have refused everything else first.
  const auto twoDigits = [&](std::size_t pos) { return (text[pos] - u'0') * 10 + (text[pos + 1] - u'0'); };
  if (twoDigits(0) > 23 || twoDigits(2) > 59) return 0;
  if (text.size() == 6 && twoDigits(4) > 59) return 0;
  return 1;
}

std::int32_t KivDate_GetToday() { return Packed(LocalNow()); }

int KivDate_Add(std::u16string_view date, std::u16string_view days, std::u16string& out) {
  if (KivDate_CheckDate(date) == 0) return 0;
  // Added in 64 bits, so a huge count of days cannot overflow before the range check. out is
  // written only on success.
  const std::int64_t dayNumber =
      static_cast<std::int64_t>(KivDate_DateToJulius(LeadingLong(date))) + LeadingLong(days);
  // Day numbers are exact from 0001-01-01 to 9999-12-31 only; a result outside is no date.
  if (dayNumber < KivDate_DateToJulius(kFirstDate) || dayNumber > KivDate_DateToJulius(kLastDate)) return 0;
  out = kiv::text::Format(u"%08d", KivDate_JuliusToDate(static_cast<std::int32_t>(dayNumber)));
  return 1;
}

int KivDate_Pad(std::u16string& out, std::u16string_view text) {
  const std::size_t length = text.size();
  // Read once, so year, month and day belong to the same moment even around midnight.
  const win::SYSTEMTIME now = LocalNow();
  if (length == 1 || length == 2 || (length == 3 && text[0] == u'-')) {
    // One or two characters, or a minus and two more, are an offset in days from today: -1 on
    // 20240301 gives 20240229.
    const std::int32_t dayNumber = KivDate_DateToJulius(Packed(now)) + LeadingLong(text);
    out = kiv::text::Format(u"%d", KivDate_JuliusToDate(dayNumber));
    return 1;
  }
  if (length == 4) {
    const std::int32_t todayMonthDay = now.wMonth * 100 + now.wDay;
    // Month and day mean their next occurrence, today included: on 20240305, 0305 gives 20240305
    // but 0304 gives 20250304.
    const std::int32_t year = todayMonthDay > LeadingLong(text) ? now.wYear + 1 : now.wYear;
    out = kiv::text::Format(u"%04d", year) + std::u16string(text);
    return 1;
  }
  if (length == 6) {
    // Six characters lack only the century, which is taken from the current year.
    out = kiv::text::Format(u"%04d", static_cast<int>(now.wYear)).substr(0, 2) + std::u16string(text);
    return 1;
  }
  out = text;
  return length == 8 ? 1 : 0;
}

int KivDate_Format(std::u16string_view source, std::u16string_view pattern, std::u16string& out) {
  out.clear();
  DateTime value;
  // Still 1 for a source of unknown length or date 0; the empty out is the only sign.
  if (!TakeDateTime(source, value) || value.date == 0) return 1;
  std::size_t pos = 0;
  while (pos < pattern.size()) {
    const std::u16string_view rest = pattern.substr(pos);
    bool replaced = false;
    // The first match wins: 202403051430 with %Y/%M/%D %HH:%MM gives 2024/03/05 14:30. A percent
    // sign that starts no token is copied like other text.
    for (const TokenText& token : kTokens) {
      if (rest.starts_with(token.text)) {
        out += TokenValue(token.token, value);
        pos += token.text.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += pattern[pos++];
  }
  return 1;
}

}  // namespace kiv::cmn
