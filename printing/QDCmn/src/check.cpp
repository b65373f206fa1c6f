// Input checks: single checks and rule lists.
#include <array>
#include <string>

#include "check_codes.h"
#include "numbers.h"
#include "output.h"
#include "qdcmn/qdcmn.h"

namespace qdcmn {
namespace {

const char16_t* Text(std::intptr_t value) { return reinterpret_cast<const char16_t*>(value); }

// Length as the rules count it: integers and decimals count the digits before the point
// without a leading minus; other types count characters.
int RuleLength(std::u16string_view text, win::DWORD type) {
  if (type != kQdTypeInteger && type != kQdTypeDecimal) return static_cast<int>(text.size());
  std::u16string copy(text);
  int digits = 0;
  QDText_GetDecimalLength(copy.c_str(), &digits, nullptr, nullptr);
  return digits;
}

int DecimalPlaces(std::u16string_view text) {
  const std::size_t point = text.find(u'.');
  return point == std::u16string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

bool InNumberList(int value, const QdCheckRule& rule) {
  for (std::intptr_t i = 0; i < rule.param && rule.entries != nullptr; ++i)
    if (rule.entries[i] == value) return true;
  return false;
}

// Today plus a number of days as a yyyymmdd value.
std::int64_t TodayPlus(std::int64_t days) {
  char16_t today[16];
  QDDate_GetToday(today);
  const Ymd ymd = FromDayNumber(*ValidDateDayNumber(today) + days);
  return ymd.year * 10000 + ymd.month * 100 + ymd.day;
}

// <0 when the text lies below the bound, >0 above; 0 when equal or the type has no order.
int CompareValue(std::u16string_view text, std::u16string_view bound, win::DWORD type) {
  switch (type) {
    case kQdTypeText: return text.compare(bound);
    case kQdTypeInteger: {
      const std::int32_t a = IntegerValue(text), b = IntegerValue(bound);
      return (a > b) - (a < b);
    }
    case kQdTypeDecimal: {
      const double a = DecimalValue(text), b = DecimalValue(bound);
      return (a > b) - (a < b);
    }
    case kQdTypeDate: {
      const std::int64_t a = IsIntegerText(text) ? IntegerValue(text) : 0;
      const std::int64_t b = TodayPlus(IntegerValue(bound));
      return (a > b) - (a < b);
    }
    default: return 0;
  }
}

// The error of one rule, or 0 when it passes.
win::DWORD RuleError(const QdCheckRule& rule, const char16_t* text, win::DWORD type) {
  const std::u16string_view value = View(text);
  const bool typed = type <= kQdTypeDate;
  const bool decimal = type == kQdTypeDecimal;
  switch (rule.kind) {
    case 1: return QDCheck_Empty(text) ? 0 : kErrNotEmpty;
    case 2: return !typed || QDCheck_Type(text, type) ? 0 : kErrTypeBase + type;
    case 3: return QDCheck_Char(text == nullptr ? u"" : text, Text(rule.param)) ? 0 : kErrChar;
    case 4: return !typed || RuleLength(value, type) >= rule.param ? 0 : kErrMinLength;
    case 5: return !typed || RuleLength(value, type) <= rule.param ? 0 : kErrMaxLength;
    case 6: return !typed || InNumberList(RuleLength(value, type), rule) ? 0 : kErrLengthList;
    case 7: return !decimal || DecimalPlaces(value) >= rule.param ? 0 : kErrMinPlaces;
    case 8: return !decimal || DecimalPlaces(value) <= rule.param ? 0 : kErrMaxPlaces;
    case 9: return !decimal || InNumberList(DecimalPlaces(value), rule) ? 0 : kErrPlacesList;
    case 10: return CompareValue(value, View(Text(rule.param)), type) >= 0 ? 0 : kErrMinValue;
    case 11: return CompareValue(value, View(Text(rule.param)), type) <= 0 ? 0 : kErrMaxValue;
    case 12:
      return QDCheck_DataArray(text == nullptr ? u"" : text, reinterpret_cast<const char16_t* const*>(rule.entries),
                               static_cast<int>(rule.param))
                 ? 0
                 : kErrValueList;
    case 13:
      return QDCheck_LeftArray(text == nullptr ? u"" : text, reinterpret_cast<const char16_t* const*>(rule.entries),
                               static_cast<int>(rule.param))
                 ? 0
                 : kErrPrefixList;
    case 14: return QDCheck_Zorome(text) ? 0 : kErrZorome;
    default: return 0;
  }
}

template <typename Match>
win::BOOL InList(const char16_t* text, const char16_t* const* texts, int count, Match match) {
  if (texts == nullptr || count == 0) return 1;
  if (count < 0) return 0;
  const std::u16string_view value = View(text);
  for (int i = 0; i < count && texts[i] != nullptr; ++i)
    if (match(value, std::u16string_view{texts[i]})) return 1;
  return 0;
}

}  // namespace
}  // namespace qdcmn

using namespace qdcmn;

extern "C" {

win::BOOL QDCheck_Empty(const char16_t* text) { return text != nullptr && text[0] != 0; }

win::BOOL QDCheck_Type(const char16_t* text, win::DWORD type) {
  const std::u16string_view value = View(text);
  switch (type & 0xFF) {
    case kQdTypeText: return 1;
    case kQdTypeInteger: return IsIntegerText(value);
    case kQdTypeDecimal: return IsDecimalText(value);
    case kQdTypeDate: return QDDate_CheckDate(text);
    default: return 0;
  }
}

win::BOOL QDCheck_Char(const char16_t* text, const char16_t* allowed) {
  if (text == nullptr) return 0;
  const std::u16string_view set = View(allowed);
  if (set.empty()) return 1;
  for (const char16_t c : std::u16string_view{text})
    if (set.find(c) == std::u16string_view::npos) return 0;
  return 1;
}

win::BOOL QDCheck_Zorome(const char16_t* text) {
  const std::u16string_view value = View(text);
  for (std::size_t i = 1; i < value.size(); ++i)
    if (value[i] == value[i - 1]) return 0;
  return 1;
}

win::BOOL QDCheck_DataArray(const char16_t* text, const char16_t* const* texts, int count) {
  return InList(text, texts, count, [](std::u16string_view a, std::u16string_view b) { return a == b; });
}

win::BOOL QDCheck_LeftArray(const char16_t* text, const char16_t* const* texts, int count) {
  return InList(text, texts, count, [](std::u16string_view a, std::u16string_view b) { return a.starts_with(b); });
}

win::DWORD QDCheck_CheckArray(const char16_t* text, win::DWORD type, const QdCheckRule* const* rules) {
  if (rules == nullptr) return 0;
  for (; *rules != nullptr && (*rules)->kind != 0; ++rules)
    if (const win::DWORD error = RuleError(**rules, text, type)) return error;
  return 0;
}

}  // extern "C"
