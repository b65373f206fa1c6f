#include "kivapp/kiv_check_man.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "kivapp/kiv_msg.h"
#include "kivapp/message_numbers.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"
#include "rule_sections.h"
#include "text_items.h"

namespace kiv::app {
namespace {

// The rule value a failure message quotes.
enum class Quoted : std::uint8_t { Nothing, Lengths, LengthFrom, LengthTo, DecimalLengths, DecimalLengthFrom,
                                   DecimalLengthTo, ValueFrom, ValueTo, Prefixes };

struct FailureMessage {
  std::uint32_t bit;
  std::int32_t lead;     // message before the quoted value, 0 for none
  Quoted quoted;
  std::int32_t message;  // message behind the quoted value (the whole text when nothing is quoted)
  std::int32_t result;   // short result text
};

// In order of importance: the first failure present is the one reported.
static constexpr std::array<FailureMessage, 24> kFailures{{
    {check_error::kNotDate, 0, Quoted::Nothing, 11100, 11165},
    {check_error::kNotTime, 0, Quoted::Nothing, 11101, 11167},
    {check_error::kNotInt, 0, Quoted::Nothing, 11102, 11163},
    {check_error::kNotDecimal, 0, Quoted::Nothing, 11103, 11164},
    {check_error::kNotCode, 0, Quoted::Nothing, 11104, 11166},
    {check_error::kEmpty, 0, Quoted::Nothing, 11106, 11154},
    {check_error::kMinus, 0, Quoted::Nothing, 11107, 11156},
    {check_error::kChar, 0, Quoted::Nothing, 11108, 11157},
    {check_error::kField, 0, Quoted::Nothing, 11109, 11160},
    {check_error::kLenNotListed, 0, Quoted::Lengths, 11110, 11143},
    {check_error::kLenBelow, 0, Quoted::LengthFrom, 11111, 11141},
    {check_error::kLenAbove, 0, Quoted::LengthTo, 11112, 11142},
    {check_error::kIntLenNotListed, 11113, Quoted::Lengths, 11110, 11146},
    {check_error::kIntLenBelow, 11113, Quoted::LengthFrom, 11111, 11141},
    {check_error::kIntLenAbove, 11113, Quoted::LengthTo, 11112, 11142},
    {check_error::kDLenNotListed, 11114, Quoted::DecimalLengths, 11110, 11149},
    {check_error::kDLenBelow, 11114, Quoted::DecimalLengthFrom, 11111, 11141},
    {check_error::kDLenAbove, 11114, Quoted::DecimalLengthTo, 11112, 11142},
    {check_error::kBelowFrom, 0, Quoted::ValueFrom, 11115, 11150},
    {check_error::kAboveTo, 0, Quoted::ValueTo, 11116, 11151},
    {check_error::kNotInData, 0, Quoted::Nothing, 11119, 11152},
    {check_error::kNoPrefix, 0, Quoted::Prefixes, 11120, 11153},
    {check_error::kExpDate, 0, Quoted::Nothing, 11122, 11161},
    {check_error::kZorome, 0, Quoted::Nothing, 11121, 11155},
}};

// Date ranges are day offsets: their message reads "before the offset, offset, after it, range".
constexpr std::int32_t kDateRangeLead = 11117;
constexpr std::int32_t kDateRangeTail = 11118;
constexpr std::int32_t kPassedResult = 11140;
// The short result of a rule not read whole (its message is the definition's refusal, the same
// on every control).
constexpr std::int32_t kUnreadableResult = 11168;
static_assert(message_numbers::Shown(kUnreadableResult));
constexpr std::int32_t kNonEditOffset = message_numbers::kNonEditOffset;

// Every part of a rule message is shown on edit controls and on the others, each result alone.
static_assert(std::ranges::all_of(kFailures, [](const FailureMessage& f) {
  return (f.lead == 0 || message_numbers::ShownOnEveryControl(f.lead)) &&
         message_numbers::ShownOnEveryControl(f.message) && message_numbers::Shown(f.result);
}));
static_assert(message_numbers::ShownOnEveryControl(kDateRangeLead) &&
              message_numbers::ShownOnEveryControl(kDateRangeTail) && message_numbers::Shown(kPassedResult));

const FailureMessage* MostImportant(std::uint32_t errors) {
  for (const FailureMessage& failure : kFailures) {
    if ((errors & failure.bit) != 0) return &failure;
  }
  return nullptr;
}

std::u16string Joined(const std::vector<std::uint16_t>& numbers) {
  std::u16string text;
  for (const std::uint16_t n : numbers) text += (text.empty() ? u"" : u",") + kiv::text::Format(u"%d", n);
  return text;
}

std::u16string Joined(const std::list<std::u16string>& texts) {
  std::u16string text;
  for (const std::u16string& t : texts) text += (text.empty() ? u"" : u",") + t;
  return text;
}

std::u16string QuotedValue(const CKivCheck* rule, Quoted quoted) {
  if (rule == nullptr) return {};
  switch (quoted) {
    case Quoted::Lengths: return Joined(rule->Lengths());
    case Quoted::LengthFrom: return kiv::text::Format(u"%d", rule->LengthFrom());
    case Quoted::LengthTo: return kiv::text::Format(u"%d", rule->LengthTo());
    case Quoted::DecimalLengths: return Joined(rule->DecimalLengths());
    case Quoted::DecimalLengthFrom: return kiv::text::Format(u"%d", rule->DecimalLengthFrom());
    case Quoted::DecimalLengthTo: return kiv::text::Format(u"%d", rule->DecimalLengthTo());
    case Quoted::ValueFrom: return rule->ValueFrom();
    case Quoted::ValueTo: return rule->ValueTo();
    case Quoted::Prefixes: return Joined(rule->AllowedPrefixes());
    case Quoted::Nothing: return {};
  }
  return {};
}

}  // namespace

CKivCheckMan::~CKivCheckMan() = default;

int CKivCheckMan::ReadSpec(CKivIni& ini, const char16_t* section) {
  ReadRuleSections(ini, section, rules_);
  return 1;
}

std::uint32_t CKivCheckMan::CheckText(std::uint32_t controlId, const char16_t* text,
                                      const kiv::cmn::CMapLongToString& fieldValues) {
  CKivCheck* rule = GetAt(controlId);
  return rule != nullptr ? rule->CheckText(text, fieldValues) : 0;
}

int CKivCheckMan::GetStatus(std::uint32_t controlId) const {
  const CKivCheck* rule = GetAt(controlId);
  return rule != nullptr ? rule->IsCheck() : 1;
}

void CKivCheckMan::SetStatus(std::uint32_t controlId, int flag) {
  if (CKivCheck* rule = GetAt(controlId)) flag != 0 ? rule->CheckON() : rule->CheckOFF();
}

void CKivCheckMan::ClearStatus() {
  for (const auto& [id, rule] : rules_.GetItems()) rule->CheckOFF();
}

std::uint32_t CKivCheckMan::GetErrMsg(std::uint32_t controlId, std::uint32_t errors, std::u16string& text,
                                      int isEdit) const {
  text.clear();
  const CKivCheck* rule = GetAt(controlId);
  if ((errors & check_error::kUnreadable) != 0) {
    text = KivMsg_Unreadable(rule != nullptr ? std::u16string_view(rule->UnreadableKey()) : std::u16string_view());
    return check_error::kUnreadable;
  }
  const FailureMessage* failure = MostImportant(errors);
  if (failure == nullptr) return errors;
  const std::int32_t offset = isEdit != 1 ? kNonEditOffset : 0;
  const auto message = [offset](std::int32_t number) { return KivMsg_GetMsg(number + offset); };
  const bool dateRange = rule != nullptr && rule->Type() == CheckType::Date &&
                         (failure->quoted == Quoted::ValueFrom || failure->quoted == Quoted::ValueTo);
  if (dateRange) text += message(kDateRangeLead);
  if (failure->lead != 0) text += message(failure->lead);
  text += QuotedValue(rule, failure->quoted);
  if (dateRange) text += message(kDateRangeTail);
  text += message(failure->message);
  return failure->bit;
}

std::uint32_t CKivCheckMan::GetResultErrMsg(std::uint32_t errors, std::u16string& text) const {
  if (errors == 0) {
    text = KivMsg_GetMsg(kPassedResult);
    return 0;
  }
  if ((errors & check_error::kUnreadable) != 0) {
    text = KivMsg_GetMsg(kUnreadableResult);
    return check_error::kUnreadable;
  }
  const FailureMessage* failure = MostImportant(errors);
  if (failure == nullptr) return errors;
  text = KivMsg_GetMsg(failure->result);
  return failure->bit;
}

std::uint8_t CKivCheckMan::GetErrMode(std::uint32_t controlId, std::uint32_t errorBit) const {
  const CKivCheck* rule = GetAt(controlId);
  if (rule == nullptr) return 0;
  switch (errorBit) {
    case check_error::kEmpty: return rule->ErrorMode(ErrorClass::Empty);
    case check_error::kZorome: return rule->ErrorMode(ErrorClass::Pair);
    case check_error::kBelowFrom:
    case check_error::kAboveTo: return rule->ErrorMode(ErrorClass::Range);
    case check_error::kField: return rule->ErrorMode(ErrorClass::Field);
    case check_error::kNoPrefix: return rule->ErrorMode(ErrorClass::Left);
    case check_error::kExpDate: return rule->ErrorMode(ErrorClass::ExpDate);
    default: return 0;
  }
}

}  // namespace kiv::app
