#include "numbers.h"

#include <cstdlib>
#include <limits>
#include <string>

#include "platform/text/text.h"

namespace qdcmn {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::size_t SkipDigits(std::u16string_view text, std::size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

std::size_t SkipSign(std::u16string_view text, std::size_t i) {
  return i < text.size() && (text[i] == u'+' || text[i] == u'-') ? i + 1 : i;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

}  // namespace

bool IsIntegerText(std::u16string_view text) {
  const std::size_t start = SkipSign(text, 0);
  const std::size_t end = SkipDigits(text, start);
  return end > start && end == text.size();
}

bool IsDecimalText(std::u16string_view text) {
  std::size_t i = SkipSign(text, 0);
  const std::size_t wholeStart = i;
  i = SkipDigits(text, i);
  bool digits = i > wholeStart;
  if (i < text.size() && text[i] == u'.') {
    const std::size_t fractionStart = ++i;
    i = SkipDigits(text, i);
    digits = digits || i > fractionStart;
  }
  if (!digits) return false;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    const std::size_t exponentStart = SkipSign(text, i + 1);
    i = SkipDigits(text, exponentStart);
    if (i == exponentStart) return false;
  }
  return i == text.size();
}

std::int32_t IntegerValue(std::u16string_view text) {
  return IsIntegerText(text) ? kiv::text::ParseLong(text) : 0;
}

double DecimalValue(std::u16string_view text) {
  if (!IsDecimalText(text)) return 0;
  const std::string ascii(text.begin(), text.end());  // checked: digits, signs, '.', 'e' only
  return std::strtod(ascii.c_str(), nullptr);
}

std::int64_t DayNumber(std::int64_t y, std::int64_t m, std::int64_t d) {
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  // floor(30.6 (m + 1)) + d + floor(365.25 (y mod 100)) + floor(36524.25 floor(y / 100)) + 1720997
  return FloorDiv(306 * (m + 1), 10) + d + FloorDiv(36525 * FloorMod(y, 100), 100) +
         FloorDiv(3652425 * FloorDiv(y, 100), 100) + 1720997;
}

Ymd FromDayNumber(std::int64_t n) {
  const std::int64_t a = n - 1721120;
  std::int64_t b = FloorMod(a, 146097);
  std::int64_t c = b / 36524;
  if (c == 4) {
    c = 3;
    b = b % 36524 + 36524;
  } else {
    b = b % 36524;
  }
  const std::int64_t e = b % 1461;
  const std::int64_t k = e / 365;
  Ymd out{};
  out.year = 4 * (100 * FloorDiv(a, 146097) + 25 * c + b / 1461) + std::min<std::int64_t>(k, 3);
  std::int64_t f = e % 365;
  if (k == 4) f += 365;
  out.month = 5 * (f / 153) + 2 * ((f % 153) / 61) + ((f % 153) % 61) / 31 + 3;
  out.day = ((f % 153) % 61) % 31 + 1;
  if (out.month > 12) {
    out.month -= 12;
    out.year += 1;
  }
  return out;
}

std::optional<std::int64_t> ValidDateDayNumber(std::u16string_view date) {
  if (date.size() != 8 || SkipDigits(date, 0) != 8) return std::nullopt;
  const std::int64_t value = kiv::text::ParseLong(date);
  const Ymd ymd{value / 10000, value / 100 % 100, value % 100};
  const std::int64_t n = DayNumber(ymd.year, ymd.month, ymd.day);
  const Ymd back = FromDayNumber(n);
  if (back.year != ymd.year || back.month != ymd.month || back.day != ymd.day) return std::nullopt;
  return n;
}

}  // namespace qdcmn
