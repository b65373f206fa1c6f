#include "platform/machine/locale.h"

#include <array>
#include <chrono>

#include "platform/machine/machine.h"

namespace kiv::locale {
namespace {

struct Names {
  std::array<const char16_t*, 7> dayShort;
  std::array<const char16_t*, 7> dayLong;
  std::array<const char16_t*, 12> monthShort;
  std::array<const char16_t*, 12> monthLong;
  const char16_t* am;
  const char16_t* pm;
  const char16_t* era;
};

constexpr Names kJapanese{
    {u"日", u"月", u"火", u"水", u"木", u"金", u"土"},
    {u"日曜日", u"月曜日", u"火曜日", u"水曜日", u"木曜日", u"金曜日", u"土曜日"},
    {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12"},
    {u"1月", u"2月", u"3月", u"4月", u"5月", u"6月", u"7月", u"8月", u"9月", u"10月", u"11月", u"12月"},
    u"午前", u"午後", u"西暦"};

constexpr Names kEnglish{
    {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"},
    {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"},
    {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"},
    {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September",
     u"October", u"November", u"December"},
    u"AM", u"PM", u"A.D."};

const Names& CurrentNames() {
  return (machine::Current().langId & 0x3FF) == 0x11 ? kJapanese : kEnglish;
}

void AppendNumber(std::u16string& out, unsigned value, int minDigits) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), u'0');
  out += digits;
}

// Walks a picture: runs of one letter go to `field` (letter, run length), which appends and
// returns true when it knows the letter; quoted text and other characters are copied.
template <typename Field>
std::u16string Expand(std::u16string_view picture, Field field) {
  std::u16string out;
  for (std::size_t i = 0; i < picture.size();) {
    const char16_t c = picture[i];
    if (c == u'\'' && i + 1 < picture.size() && picture[i + 1] == u'\'') {  // '' is one quote
      out += u'\'';
      i += 2;
      continue;
    }
    if (c == u'\'') {
      ++i;
      while (i < picture.size()) {
        if (picture[i] == u'\'') {
          if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
            out += u'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += picture[i++];
      }
      continue;
    }
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    if (!field(out, c, static_cast<int>(run))) out.append(run, c);
    i += run;
  }
  return out;
}

}  // namespace

std::u16string EnglishCountryName(win::WORD langId) {
  switch (langId) {
    case 0x0411: return u"Japan";
    case 0x0409: return u"United States";
    case 0x0809: return u"United Kingdom";
    case 0x0407: return u"Germany";
    case 0x040C: return u"France";
    default: return {};
  }
}

std::u16string EnglishCountryName() { return EnglishCountryName(machine::Current().langId); }

std::optional<std::u16string> FormatDate(const win::SYSTEMTIME& day, std::u16string_view picture) {
  using namespace std::chrono;
  const year_month_day ymd{year{day.wYear}, month{day.wMonth}, std::chrono::day{day.wDay}};
  if (!ymd.ok() || day.wYear < 1601 || day.wYear > 9999) return std::nullopt;
  const unsigned weekday = std::chrono::weekday{sys_days{ymd}}.c_encoding();
  const Names& names = CurrentNames();
  return Expand(picture, [&](std::u16string& out, char16_t letter, int run) {
    switch (letter) {
      case u'd':
        if (run <= 2) AppendNumber(out, day.wDay, run);
        else out += run == 3 ? names.dayShort[weekday] : names.dayLong[weekday];
        return true;
      case u'M':
        if (run <= 2) AppendNumber(out, day.wMonth, run);
        else out += run == 3 ? names.monthShort[day.wMonth - 1] : names.monthLong[day.wMonth - 1];
        return true;
      case u'y':
        if (run <= 2) AppendNumber(out, day.wYear % 100, run);
        else AppendNumber(out, day.wYear, 4);
        return true;
      case u'g':
        out += names.era;
        return true;
      default:
        return false;
    }
  });
}

std::optional<std::u16string> FormatTime(const win::SYSTEMTIME& time, std::u16string_view picture) {
  if (time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59) return std::nullopt;
  const Names& names = CurrentNames();
  return Expand(picture, [&](std::u16string& out, char16_t letter, int run) {
    const int width = run >= 2 ? 2 : 1;
    switch (letter) {
      case u'h': AppendNumber(out, time.wHour % 12 == 0 ? 12 : time.wHour % 12, width); return true;
      case u'H': AppendNumber(out, time.wHour, width); return true;
      case u'm': AppendNumber(out, time.wMinute, width); return true;
      case u's': AppendNumber(out, time.wSecond, width); return true;
      case u't': {
        const std::u16string_view marker = time.wHour < 12 ? names.am : names.pm;
        out += run == 1 ? marker.substr(0, 1) : marker;
        return true;
      }
      default:
        return false;
    }
  });
}

std::optional<std::u16string> FormatNumber(std::u16string_view number, int decimals) {
  if (decimals < 0 || decimals > 9) return std::nullopt;
  bool negative = false;
  std::size_t i = 0;
  if (i < number.size() && number[i] == u'-') {
    negative = true;
    ++i;
  }
  std::u16string whole, fraction;
  bool point = false;
  for (; i < number.size(); ++i) {
    const char16_t c = number[i];
    if (c == u'.' && !point) {
      point = true;
    } else if (c >= u'0' && c <= u'9') {
      (point ? fraction : whole) += c;
    } else {
      return std::nullopt;
    }
  }
  if (whole.empty() && fraction.empty()) return std::nullopt;
  // Round half away from zero on the digits, carrying into the whole part.
  std::u16string digits = whole + fraction.substr(0, std::min<std::size_t>(fraction.size(), decimals));
  digits.append(decimals - std::min<std::size_t>(fraction.size(), decimals), u'0');
  if (fraction.size() > static_cast<std::size_t>(decimals) && fraction[decimals] >= u'5') {
    std::size_t k = digits.size();
    while (k > 0 && digits[k - 1] == u'9') digits[--k] = u'0';
    if (k == 0) digits.insert(digits.begin(), u'1');
    else ++digits[k - 1];
  }
  std::u16string intPart = digits.substr(0, digits.size() - decimals);
  const std::u16string fracPart = digits.substr(digits.size() - decimals);
  const std::size_t firstNonZero = intPart.find_first_not_of(u'0');
  intPart = firstNonZero == std::u16string::npos ? u"0" : intPart.substr(firstNonZero);
  std::u16string out;
  for (std::size_t k = 0; k < intPart.size(); ++k) {
    if (k > 0 && (intPart.size() - k) % 3 == 0) out += u',';
    out += intPart[k];
  }
  if (decimals > 0) out += u"." + fracPart;
  if (negative && out.find_first_not_of(u"0.,") != std::u16string::npos) out.insert(out.begin(), u'-');
  return out;
}

}  // namespace kiv::locale
