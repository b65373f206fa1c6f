#include "kivapp/kiv_check.h"

#include <algorithm>
#include <string_view>

#include "common/date.h"
#include "common/text_check.h"
#include "common/text_compare.h"
#include "platform/text/text.h"
#include "text_items.h"

namespace kiv::app {
namespace {

static constexpr std::array<NamedCode, 6> kTypes{{{u"CODE", static_cast<int>(CheckType::Code)},
                                                  {u"STR", static_cast<int>(CheckType::Str)},
                                                  {u"INT", static_cast<int>(CheckType::Int)},
                                                  {u"DECIMAL", static_cast<int>(CheckType::Decimal)},
                                                  {u"DATE", static_cast<int>(CheckType::Date)},
                                                  {u"TIME", static_cast<int>(CheckType::Time)}}};

// ERRMODE class names, in the order of ErrorClass.
static constexpr std::array<std::u16string_view, 6> kErrorClassNames{u"empty", u"pair", u"range",
                                                                      u"field", u"left", u"expdate"};

// The CODE type: printable ASCII from blank to tilde.
const std::u16string& CodeCharacters() {
  static const std::u16string set = [] {
    std::u16string s;
    for (char16_t c = 0x20; c <= 0x7E; ++c) s += c;
    return s;
  }();
  return set;
}

std::int32_t DayNumberOf(const std::u16string& date) {
  return kiv::cmn::KivDate_DateToJulius(kiv::text::ParseLong(date));
}

template <class T>
int Sign(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

bool Listed(const std::vector<std::uint16_t>& list, std::uint16_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

struct Parts {
  std::uint16_t integer = 0;
  std::uint16_t decimals = 0;
};

Parts PartsOf(const std::u16string& number) {
  Parts parts;
  int negative = 0;
  kiv::cmn::KivCheck_GetDoubleLen(number, &parts.integer, &parts.decimals, &negative);
  return parts;
}

}  // namespace

CKivCheck::~CKivCheck() = default;

int CKivCheck::ReadSpec(CKivIni& ini, const char16_t* section) {
  if (ini.MoveSection(section) < 0) return 1;
  const std::size_t dropped = ini.DroppedKeyCount();
  ruleFlags_ = 0;
  std::u16string text;
  // Keys are read in the order the generator writes them, so each is found on the first pass.
  ini.GetValue(u"TYPE", u"", text);
  type_ = static_cast<CheckType>(CodeOfName(kTypes, text, static_cast<int>(type_)));
  ini.GetValue(u"MINUS", u"", text);
  if (text == u"1") ruleFlags_ |= check_rule::kMinus;
  ini.GetValue(u"EMPTY", u"", text);
  if (text == u"1") ruleFlags_ |= check_rule::kEmpty;
  ini.GetValue(u"ZOROME", u"", text);
  if (text == u"1") ruleFlags_ |= check_rule::kZorome;
  if (text == u"2") ruleFlags_ |= check_rule::kZorome | check_rule::kZoromeZerosAllowed;
  ini.GetValue(u"FIELD", u"", referenceField_);
  referenceControl_ = kiv::text::ParseLong(referenceField_);
  if (!referenceField_.empty()) ruleFlags_ |= check_rule::kField;
  ini.GetValue(u"CHAR", u"", charSet_);

  const auto readLength = [&](const char16_t* key, std::uint32_t rule, std::uint16_t& bound) {
    ini.GetValue(key, u"", text);
    if (text.empty()) return;
    ruleFlags_ |= rule;
    bound = static_cast<std::uint16_t>(kiv::text::ParseLong(text));
  };
  ini.GetValue(u"LEN", u"", lengths_);
  if (!lengths_.empty()) ruleFlags_ |= check_rule::kLenList;
  readLength(u"LEN_FROM", check_rule::kLenFrom, lengthFrom_);
  readLength(u"LEN_TO", check_rule::kLenTo, lengthTo_);
  ini.GetValue(u"DLEN", u"", decimalLengths_);
  if (!decimalLengths_.empty()) ruleFlags_ |= check_rule::kDLenList;
  readLength(u"DLEN_FROM", check_rule::kDLenFrom, decimalLengthFrom_);
  readLength(u"DLEN_TO", check_rule::kDLenTo, decimalLengthTo_);

  ini.GetValue(u"DATA", u"", allowedValues_);
  if (!allowedValues_.empty()) ruleFlags_ |= check_rule::kData;
  ini.GetValue(u"LEFT", u"", allowedPrefixes_);
  if (!allowedPrefixes_.empty()) ruleFlags_ |= check_rule::kLeft;
  ini.GetValue(u"FROM", u"", valueFrom_);
  if (!valueFrom_.empty()) ruleFlags_ |= check_rule::kFrom;
  ini.GetValue(u"TO", u"", valueTo_);
  if (!valueTo_.empty()) ruleFlags_ |= check_rule::kTo;
  valueFromNumber_ = kiv::text::ParseLong(valueFrom_);
  valueToNumber_ = kiv::text::ParseLong(valueTo_);
  ini.GetValue(u"EXPDATE", u"", expiryRule_);
  if (!expiryRule_.empty()) ruleFlags_ |= check_rule::kExpDate;
  ini.GetValue(u"RESULT", u"", text);
  resultControl_ = static_cast<std::uint16_t>(kiv::text::ParseLong(SplitItems(text).front()));
  ini.GetValue(u"NOTYPE", u"", text);
  if (text == u"1") ruleFlags_ |= check_rule::kNoType;

  ini.GetValue(u"ERRMODE", u"", text);
  for (const std::u16string& item : SplitItems(text)) {
    const std::size_t equals = item.find(u'=');
    if (equals == std::u16string::npos || equals + 1 == item.size()) continue;
    const std::u16string_view name = std::u16string_view(item).substr(0, equals);
    const char16_t letter = item[equals + 1];
    for (std::size_t c = 0; c < kErrorClassNames.size(); ++c) {
      // The mode is an 8-bit letter: a character beyond ASCII must not pass for one by truncation.
      if (kiv::text::EqualsNoCase(name, kErrorClassNames[c])) errorModes_[c] = letter < 0x80 ? letter : '?';
    }
  }
  ini.GetValue(u"LOOP_STATUS", std::uint8_t{0}, keepPassed_);
  // A key too long to be read would leave its rule out (an EMPTY rule, a list) and let values
  // through that the rule refuses: the rule refuses every value instead.
  unreadableKey_ = ini.TakeDropped(dropped, section);
  return 1;
}

std::uint32_t CKivCheck::CheckText(const char16_t* text, const kiv::cmn::CMapLongToString& fieldValues) {
  const std::uint32_t errors = CheckValidate(text != nullptr ? text : u"", fieldValues);
  passed_ = errors == 0 ? 1 : 0;
  return errors;
}

std::uint32_t CKivCheck::CheckTypeStep(const std::u16string& text) const {
  if (On(check_rule::kNoType) || text.empty()) return 0;
  std::uint32_t errors = 0;
  switch (type_) {
    case CheckType::Int:
      if (!kiv::cmn::KivCheck_Long(text.c_str())) errors |= check_error::kNotInt;
      break;
    case CheckType::Decimal:
      if (!kiv::cmn::KivCheck_Double(text.c_str())) errors |= check_error::kNotDecimal;
      break;
    case CheckType::Date:
      if (!kiv::cmn::KivDate_CheckDate(text)) errors |= check_error::kNotDate;
      break;
    case CheckType::Time:
      if (!kiv::cmn::KivDate_CheckTime(text)) errors |= check_error::kNotTime;
      break;
    case CheckType::Code:
      if (!kiv::cmn::KivCheck_Code(text.c_str(), CodeCharacters().c_str())) errors |= check_error::kNotCode;
      break;
    case CheckType::Str:
      break;
  }
  if (CountsIntegerDigits() && text.front() == u'-' && !On(check_rule::kMinus)) errors |= check_error::kMinus;
  if (!CheckChar(text)) errors |= check_error::kChar;
  return errors;
}

std::uint32_t CKivCheck::CheckValidate(const std::u16string& text,
                                       const kiv::cmn::CMapLongToString& fieldValues) const {
  if (!unreadableKey_.empty()) return check_error::kUnreadable;
  if (const std::uint32_t typeErrors = CheckTypeStep(text)) return typeErrors;
  const bool integerDigits = CountsIntegerDigits();
  std::uint32_t errors = 0;
  if (!CheckEmpty(text)) errors |= check_error::kEmpty;
  if (!CheckZorome(text)) errors |= check_error::kZorome;
  if (!CheckLen(text)) errors |= integerDigits ? check_error::kIntLenNotListed : check_error::kLenNotListed;
  if (!CheckLenFrom(text)) errors |= integerDigits ? check_error::kIntLenBelow : check_error::kLenBelow;
  if (!CheckLenTo(text)) errors |= integerDigits ? check_error::kIntLenAbove : check_error::kLenAbove;
  if (!CheckDLen(text)) errors |= check_error::kDLenNotListed;
  if (!CheckDLenFrom(text)) errors |= check_error::kDLenBelow;
  if (!CheckDLenTo(text)) errors |= check_error::kDLenAbove;
  if (!CheckDataFrom(text)) errors |= check_error::kBelowFrom;
  if (!CheckDataTo(text)) errors |= check_error::kAboveTo;
  if (!CheckData(text)) errors |= check_error::kNotInData;
  if (!CheckDataLeft(text)) errors |= check_error::kNoPrefix;
  if (!CheckField(text.c_str(), fieldValues)) errors |= check_error::kField;
  if (!CheckExpDate(text)) errors |= check_error::kExpDate;
  return errors;
}

int CKivCheck::CheckChar(const std::u16string& text) const {
  return kiv::cmn::KivCheck_Char(text.c_str(), charSet_) ? 1 : 0;
}

int CKivCheck::CheckEmpty(const std::u16string& text) const {
  return On(check_rule::kEmpty) && text.empty() ? 0 : 1;
}

int CKivCheck::CheckZorome(const std::u16string& text) const {
  if (!On(check_rule::kZorome)) return 1;
  const bool zerosAllowed = On(check_rule::kZoromeZerosAllowed);
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == text[i + 1] && !(zerosAllowed && text[i] == u'0')) return 0;
  }
  return 1;
}

std::uint16_t CKivCheck::LengthOf(const std::u16string& text) const {
  return CountsIntegerDigits() ? PartsOf(text).integer : static_cast<std::uint16_t>(text.size());
}

int CKivCheck::CheckLen(const std::u16string& text) const {
  return !On(check_rule::kLenList) || text.empty() || Listed(lengths_, LengthOf(text)) ? 1 : 0;
}

int CKivCheck::CheckLenFrom(const std::u16string& text) const {
  return !On(check_rule::kLenFrom) || text.empty() || LengthOf(text) >= lengthFrom_ ? 1 : 0;
}

int CKivCheck::CheckLenTo(const std::u16string& text) const {
  return !On(check_rule::kLenTo) || text.empty() || LengthOf(text) <= lengthTo_ ? 1 : 0;
}

int CKivCheck::CheckDLen(const std::u16string& text) const {
  if (!On(check_rule::kDLenList) || type_ != CheckType::Decimal || text.empty()) return 1;
  return Listed(decimalLengths_, PartsOf(text).decimals) ? 1 : 0;
}

int CKivCheck::CheckDLenFrom(const std::u16string& text) const {
  if (!On(check_rule::kDLenFrom) || type_ != CheckType::Decimal || text.empty()) return 1;
  return PartsOf(text).decimals >= decimalLengthFrom_ ? 1 : 0;
}

int CKivCheck::CheckDLenTo(const std::u16string& text) const {
  if (!On(check_rule::kDLenTo) || type_ != CheckType::Decimal || text.empty()) return 1;
  return PartsOf(text).decimals <= decimalLengthTo_ ? 1 : 0;
}

int CKivCheck::CompareWithBound(const std::u16string& text, const std::u16string& bound,
                                 std::int32_t boundNumber) const {
  switch (type_) {
    case CheckType::Decimal:
      return Sign(ParseDouble(text), ParseDouble(bound));
    case CheckType::Int:
      return Sign(kiv::text::ParseLong(text), boundNumber);
    case CheckType::Date: {
      // Date bounds are day offsets from today.
      const std::int32_t today = kiv::cmn::KivDate_DateToJulius(kiv::cmn::KivDate_GetToday());
      return Sign<std::int64_t>(DayNumberOf(text), std::int64_t{today} + boundNumber);
    }
    default:
      return Sign(text.compare(bound), 0);
  }
}

int CKivCheck::CheckDataFrom(const std::u16string& text) const {
  return !On(check_rule::kFrom) || text.empty() || CompareWithBound(text, valueFrom_, valueFromNumber_) >= 0 ? 1 : 0;
}

int CKivCheck::CheckDataTo(const std::u16string& text) const {
  return !On(check_rule::kTo) || text.empty() || CompareWithBound(text, valueTo_, valueToNumber_) <= 0 ? 1 : 0;
}

int CKivCheck::CheckData(const std::u16string& text) const {
  if (!On(check_rule::kData) || text.empty()) return 1;
  return std::find(allowedValues_.begin(), allowedValues_.end(), text) != allowedValues_.end() ? 1 : 0;
}

int CKivCheck::CheckDataLeft(const std::u16string& text) const {
  if (!On(check_rule::kLeft) || text.empty()) return 1;
  for (const std::u16string& prefix : allowedPrefixes_) {
    if (kiv::cmn::_tcslcmp(text.c_str(), prefix.c_str()) == 0) return 1;
  }
  return 0;
}

int CKivCheck::CheckField(const char16_t* text, const kiv::cmn::CMapLongToString& fieldValues) const {
  if (!On(check_rule::kField)) return 1;
  std::u16string reference;
  fieldValues.GetText(ReferenceControl(), reference);
  return reference == (text != nullptr ? text : u"") ? 1 : 0;
}

int CKivCheck::CheckExpDate(const std::u16string& text) const {
  if (!On(check_rule::kExpDate) || text.empty()) return 1;
  if (!kiv::cmn::KivDate_CheckDate(text)) return 0;
  if (type_ != CheckType::Date) return 1;
  return DayNumberOf(text) >= kiv::cmn::KivDate_DateToJulius(kiv::cmn::KivDate_GetToday()) ? 1 : 0;
}

}  // namespace kiv::app
