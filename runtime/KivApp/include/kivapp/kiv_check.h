// CKivCheck: the validation rules of one input field (value type, characters, lengths, value
// ranges, allowed values and prefixes, a reference field, expiry date, required value, repeated
// characters), read from the field's check section. A validation gives a set of failure bits.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "common/long_map.h"
#include "kivapp/kiv_ini.h"

namespace kiv::app {

// Value types (TYPE).
enum class CheckType : std::uint8_t { Str, Code, Int, Decimal, Date, Time };

// Which rules are on.
namespace check_rule {
inline constexpr std::uint32_t kLenFrom = 0x1;
inline constexpr std::uint32_t kLenTo = 0x2;
inline constexpr std::uint32_t kLenList = 0x4;
inline constexpr std::uint32_t kDLenFrom = 0x10;
inline constexpr std::uint32_t kDLenTo = 0x20;
inline constexpr std::uint32_t kDLenList = 0x40;
inline constexpr std::uint32_t kFrom = 0x100;
inline constexpr std::uint32_t kTo = 0x200;
inline constexpr std::uint32_t kData = 0x400;
inline constexpr std::uint32_t kLeft = 0x800;
inline constexpr std::uint32_t kEmpty = 0x1000;
inline constexpr std::uint32_t kZorome = 0x2000;
inline constexpr std::uint32_t kMinus = 0x4000;
inline constexpr std::uint32_t kField = 0x8000;
inline constexpr std::uint32_t kZoromeZerosAllowed = 0x10000;
inline constexpr std::uint32_t kExpDate = 0x20000;
inline constexpr std::uint32_t kNoType = 0x40000;
}  // namespace check_rule

// Failure bits of a validation; the screen masks and clears them.
namespace check_error {
inline constexpr std::uint32_t kLenBelow = 0x1;
inline constexpr std::uint32_t kLenAbove = 0x2;
inline constexpr std::uint32_t kLenNotListed = 0x4;
inline constexpr std::uint32_t kIntLenBelow = 0x10;
inline constexpr std::uint32_t kIntLenAbove = 0x20;
inline constexpr std::uint32_t kIntLenNotListed = 0x40;
inline constexpr std::uint32_t kDLenBelow = 0x100;
inline constexpr std::uint32_t kDLenAbove = 0x200;
inline constexpr std::uint32_t kDLenNotListed = 0x400;
inline constexpr std::uint32_t kBelowFrom = 0x1000;
inline constexpr std::uint32_t kAboveTo = 0x2000;
inline constexpr std::uint32_t kNotInData = 0x4000;
inline constexpr std::uint32_t kNoPrefix = 0x8000;
inline constexpr std::uint32_t kEmpty = 0x10000;
inline constexpr std::uint32_t kZorome = 0x20000;
inline constexpr std::uint32_t kMinus = 0x40000;
inline constexpr std::uint32_t kChar = 0x80000;
inline constexpr std::uint32_t kField = 0x400000;
inline constexpr std::uint32_t kExpDate = 0x800000;
inline constexpr std::uint32_t kNotInt = 0x2000000;
inline constexpr std::uint32_t kNotDecimal = 0x4000000;
inline constexpr std::uint32_t kNotDate = 0x8000000;
inline constexpr std::uint32_t kNotCode = 0x10000000;
inline constexpr std::uint32_t kNotTime = 0x20000000;
// A key of the rule's section was too long to be read: no value passes a rule not known whole.
inline constexpr std::uint32_t kUnreadable = 0x40000000;
}  // namespace check_error

// The classes of failure whose reporting ERRMODE chooses, in the order of their letters.
enum class ErrorClass : std::uint8_t { Empty, Pair, Range, Field, Left, ExpDate };

class CKivCheck {
 public:
  CKivCheck() = default;
  virtual ~CKivCheck();
  CKivCheck(const CKivCheck&) = delete;
  CKivCheck& operator=(const CKivCheck&) = delete;

  // Reads the rules of the section; a missing section leaves the defaults. Always 1.
  int ReadSpec(CKivIni& ini, const char16_t* section);

  // The failure bits of text; passed becomes 1 when there are none, else 0.
  std::uint32_t CheckText(const char16_t* text, const kiv::cmn::CMapLongToString& fieldValues);
  // The failure bits, without a change of state; kUnreadable alone for a rule not read whole.
  std::uint32_t CheckValidate(const std::u16string& text, const kiv::cmn::CMapLongToString& fieldValues) const;

  int IsCheck() const { return passed_; }
  void CheckON() { passed_ = 1; }
  void CheckOFF() { passed_ = 0; }

  // One rule each: 1 pass, 0 fail. A rule that is off passes, and so does an empty text.
  int CheckChar(const std::u16string& text) const;
  int CheckEmpty(const std::u16string& text) const;
  int CheckZorome(const std::u16string& text) const;
  int CheckLen(const std::u16string& text) const;
  int CheckLenFrom(const std::u16string& text) const;
  int CheckLenTo(const std::u16string& text) const;
  int CheckDLen(const std::u16string& text) const;
  int CheckDLenFrom(const std::u16string& text) const;
  int CheckDLenTo(const std::u16string& text) const;
  int CheckDataFrom(const std::u16string& text) const;
  int CheckDataTo(const std::u16string& text) const;
  int CheckData(const std::u16string& text) const;
  int CheckDataLeft(const std::u16string& text) const;
  int CheckExpDate(const std::u16string& text) const;
  // Also for an empty text: it must equal the reference field's value (empty when it has none).
  int CheckField(const char16_t* text, const kiv::cmn::CMapLongToString& fieldValues) const;

  CheckType Type() const { return type_; }
  std::uint32_t RuleFlags() const { return ruleFlags_; }
  std::uint16_t ResultControl() const { return resultControl_; }
  std::uint8_t KeepPassed() const { return keepPassed_; }
  // The reference field's control id (FIELD read as a number).
  std::int32_t ReferenceControl() const { return referenceControl_; }
  // "[section] key" of the first key of the rule's section too long to be read; empty when the
  // rule was read whole.
  const std::u16string& UnreadableKey() const { return unreadableKey_; }
  // The ERRMODE letter of a class, 0 when none was given.
  std::uint8_t ErrorMode(ErrorClass errorClass) const { return errorModes_[static_cast<std::size_t>(errorClass)]; }

  const std::vector<std::uint16_t>& Lengths() const { return lengths_; }
  std::uint16_t LengthFrom() const { return lengthFrom_; }
  std::uint16_t LengthTo() const { return lengthTo_; }
  const std::vector<std::uint16_t>& DecimalLengths() const { return decimalLengths_; }
  std::uint16_t DecimalLengthFrom() const { return decimalLengthFrom_; }
  std::uint16_t DecimalLengthTo() const { return decimalLengthTo_; }
  const std::u16string& ValueFrom() const { return valueFrom_; }
  const std::u16string& ValueTo() const { return valueTo_; }
  const std::list<std::u16string>& AllowedPrefixes() const { return allowedPrefixes_; }

 private:
  std::uint32_t CheckTypeStep(const std::u16string& text) const;
  bool On(std::uint32_t rule) const { return (ruleFlags_ & rule) != 0; }
  bool CountsIntegerDigits() const { return type_ == CheckType::Int || type_ == CheckType::Decimal; }
  std::uint16_t LengthOf(const std::u16string& text) const;
  // -1, 0 or 1: text against a FROM or TO bound, compared by the value type.
  // boundNumber: the bound as a whole number (integer and date bounds), read once with the rule.
  int CompareWithBound(const std::u16string& text, const std::u16string& bound, std::int32_t boundNumber) const;

  CheckType type_ = CheckType::Str;
  std::uint8_t passed_ = 0;
  std::uint16_t resultControl_ = 0;
  std::uint32_t ruleFlags_ = 0;
  std::u16string charSet_;
  std::vector<std::uint16_t> lengths_;
  std::uint16_t lengthFrom_ = 0;
  std::uint16_t lengthTo_ = 0;
  std::vector<std::uint16_t> decimalLengths_;
  std::uint16_t decimalLengthFrom_ = 0;
  std::uint16_t decimalLengthTo_ = 0;
  std::u16string valueFrom_;
  std::u16string valueTo_;
  std::int32_t valueFromNumber_ = 0;
  std::int32_t valueToNumber_ = 0;
  std::list<std::u16string> allowedValues_;
  std::list<std::u16string> allowedPrefixes_;
  std::u16string referenceField_;
  std::int32_t referenceControl_ = 0;  // referenceField_ as a number, read once: every typed key asks
  std::u16string expiryRule_;
  std::uint8_t keepPassed_ = 0;
  std::array<std::uint8_t, 6> errorModes_{0, 'q', 0, 0, 0, 0};
  std::u16string unreadableKey_;
};

}  // namespace kiv::app
