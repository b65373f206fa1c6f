/*
 * Checks on texts typed or read as numbers or codes, plus two small helpers that measure a
 * number's parts and step through a text. The checks return 1 for acceptable and 0 for not, and
 * they accept a null or empty text, so a required field needs its own test. The character check
 * compares whole characters, keeping surrogate pairs together in both the text and the allowed
 * set.
 */
#include "common/text_check.h"

#include <cstddef>
#include <string_view>

#include "platform/text/text.h"
#include "trace.h"

namespace kiv::cmn {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Number of leading digits of s from pos.
std::size_t DigitRun(std::u16string_view s, std::size_t pos) {
  std::size_t n = 0;
  while (pos + n < s.size() && IsDigit(s[pos + n])) ++n;
  return n;
}

// Walks the form: spaces, sign, digits, point, digits, exponent, and accepts only if that reaches
// the end. " -1.5e3" moves pos from 2 after the sign to 3, 5 and 7, its size. Trailing spaces
// therefore fail.
bool IsDecimalNumber(std::u16string_view s) {
  std::size_t pos = 0;
  while (pos < s.size() && kiv::text::IsSpace(s[pos])) ++pos;
  if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-')) ++pos;
  const std::size_t integerDigits = DigitRun(s, pos);
  pos += integerDigits;
  std::size_t fractionDigits = 0;
  if (pos < s.size() && s[pos] == u'.') {
    fractionDigits = DigitRun(s, pos + 1);
    pos += 1 + fractionDigits;
  }
  // Digits on one side of the point are enough: "1." and ".5" pass, "." does not.
  if (integerDigits + fractionDigits == 0) return false;
  if (pos < s.size() && (s[pos] == u'e' || s[pos] == u'E')) {
    std::size_t exponent = pos + 1;
    if (exponent < s.size() && (s[exponent] == u'+' || s[exponent] == u'-')) ++exponent;
    const std::size_t exponentDigits = DigitRun(s, exponent);
    // An exponent mark must be followed by a digit, so "1e" and "1e+" fail.
    if (exponentDigits == 0) return false;
    pos = exponent + exponentDigits;
  }
  return pos == s.size();
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Length of the character starting at pos: 2 for a surrogate pair, else 1.
std::size_t CharLength(std::u16string_view s, std::size_t pos) {
  return IsHighSurrogate(s[pos]) && pos + 1 < s.size() && IsLowSurrogate(s[pos + 1]) ? 2 : 1;
}

// Whether the character (one unit or a pair) occurs as a whole character of the set.
bool SetContains(std::u16string_view set, std::u16string_view character) {
  // Stepping by whole characters keeps a lone surrogate in the text from matching half of a pair
  // in the set.
  for (std::size_t pos = 0; pos < set.size(); pos += CharLength(set, pos)) {
    if (set.substr(pos, CharLength(set, pos)) == character) return true;
  }
  return false;
}

}  // namespace

int KivCheck_Long(const char16_t* text) {
  if (text == nullptr || *text == 0) return 1;
  const std::u16string_view s(text);
  std::size_t end = 0;
  kiv::text::ParseLong(s, &end, 10);
  // The text passes only if the parser stopped at its very end, with nothing left over.
  return end == s.size() ? 1 : 0;
}

int KivCheck_Double(const char16_t* text) {
  if (text == nullptr || *text == 0) return 1;
  return IsDecimalNumber(text) ? 1 : 0;
}

namespace {

int CheckChars(const char16_t* text, std::u16string_view allowed) {
  // An empty set means no restriction, not that nothing is allowed.
  if (allowed.empty() || text == nullptr) return 1;
  const std::u16string_view s(text);
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t length = CharLength(s, pos);
    // A unit that is no surrogate is a whole character wherever it stands in the set.
    const bool plain = length == 1 && !IsHighSurrogate(s[pos]) && !IsLowSurrogate(s[pos]);
    if (plain ? allowed.find(s[pos]) == std::u16string_view::npos : !SetContains(allowed, s.substr(pos, length)))
      return 0;
    pos += length;
  }
  return 1;
}

}  // namespace

int KivCheck_Char(const char16_t* text, std::u16string_view allowed) {
  KIV_TRACE_START(nullptr, u"KivCheck_Char", u"%s, %s", ShownInTrace(text).c_str(),
                  ShownInTrace(allowed).c_str());
  // The check is a function of its own so that its early returns still reach the end trace.
  const int result = CheckChars(text, allowed);
  KIV_TRACE_END(u"%d", result);
  return result;
}

// A null set becomes an empty one and so accepts every text.
int KivCheck_Code(const char16_t* text, const char16_t* allowed) {
  return KivCheck_Char(text, allowed != nullptr ? std::u16string_view(allowed) : std::u16string_view());
}

// "-12.345" gives 2 integer digits, 3 decimals and negative 1. The lengths are plain character
// counts; nothing checks that they are digits. negative is written only for a leading minus, so
// the caller must set it to 0 beforehand.
int KivCheck_GetDoubleLen(std::u16string_view number, std::uint16_t* integerLength,
                          std::uint16_t* decimalLength, int* negative) {
  const std::size_t point = number.rfind(u'.');
  const std::u16string_view integerPart = point == std::u16string_view::npos ? number : number.substr(0, point);
  const std::size_t decimals = point == std::u16string_view::npos ? 0 : number.size() - point - 1;
  if (decimalLength != nullptr) *decimalLength = static_cast<std::uint16_t>(decimals);
  if (integerLength != nullptr) {
    std::size_t length = integerPart.size();
    if (!integerPart.empty() && integerPart.front() == u'-') {
      --length;
      if (negative != nullptr) *negative = 1;
    }
    *integerLength = static_cast<std::uint16_t>(length);
  }
  return 1;
}

// Copies one UTF-16 unit and moves index on, so a surrogate pair takes two calls. out needs room
// for two units. Outside the text, out becomes empty and index stays as it is.
int CString_GetChar(std::u16string_view text, char16_t* out, std::int32_t& index) {
  if (index >= 0 && static_cast<std::size_t>(index) < text.size()) {
    out[0] = text[static_cast<std::size_t>(index)];
    out[1] = 0;
    ++index;
    return 1;
  }
  out[0] = 0;
  return 0;
}

}  // namespace kiv::cmn
