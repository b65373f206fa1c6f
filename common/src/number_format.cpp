#include "common/number_format.h"

#include <cstddef>
#include <utility>

namespace kiv::cmn {
namespace {

// The longest text the system's callers take from the formatter.
constexpr std::size_t kMaxCommaResult = 1023;

// Widths and decimal counts come from data (application INI, exec expressions). The design
// keeps field widths in 16 bits: anything wider is refused instead of allocated.
constexpr std::int32_t kMaxWidth = 65535;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

struct PlainNumber {
  bool negative = false;
  std::u16string integerDigits;
  std::u16string fractionDigits;
};

// Optional leading minus, then digits with at most one point, at least one digit.
bool ParsePlainNumber(std::u16string_view text, PlainNumber& number) {
  std::size_t pos = 0;
  if (pos < text.size() && text[pos] == u'-') {
    number.negative = true;
    ++pos;
  }
  bool seenPoint = false;
  for (; pos < text.size(); ++pos) {
    const char16_t c = text[pos];
    if (IsDigit(c)) {
      (seenPoint ? number.fractionDigits : number.integerDigits) += c;
    } else if (c == u'.' && !seenPoint) {
      seenPoint = true;
    } else {
      return false;
    }
  }
  return !number.integerDigits.empty() || !number.fractionDigits.empty();
}

// Adds one unit in the last place of digits; returns whether a carry ran out at the front.
bool IncrementDigits(std::u16string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != u'9') {
      ++digits[i];
      return false;
    }
    digits[i] = u'0';
  }
  return true;
}

void RoundToDecimals(PlainNumber& number, std::size_t decimals) {
  if (number.fractionDigits.size() > decimals) {
    const bool roundUp = number.fractionDigits[decimals] >= u'5';
    number.fractionDigits.resize(decimals);
    if (roundUp && IncrementDigits(number.fractionDigits) && IncrementDigits(number.integerDigits)) {
      number.integerDigits.insert(number.integerDigits.begin(), u'1');
    }
  }
  number.fractionDigits.resize(decimals, u'0');
}

std::u16string GroupThousands(std::u16string_view digits) {
  std::u16string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += u',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace

int KivFormat_Comma(std::u16string& out, const char16_t* number, std::uint32_t decimals) {
  if (number == nullptr || *number == 0) {
    out.clear();
    return 1;
  }
  PlainNumber parsed;
  if (decimals > kMaxCommaResult || !ParsePlainNumber(number, parsed)) return 0;
  RoundToDecimals(parsed, decimals);

  const std::size_t firstSignificant = parsed.integerDigits.find_first_not_of(u'0');
  parsed.integerDigits.erase(0, firstSignificant == std::u16string::npos ? parsed.integerDigits.size() : firstSignificant);
  if (parsed.integerDigits.empty()) parsed.integerDigits.push_back(u'0');
  const bool isZero = parsed.integerDigits == u"0" &&
                      parsed.fractionDigits.find_first_not_of(u'0') == std::u16string::npos;

  std::u16string result;
  if (parsed.negative && !isZero) result += u'-';
  result += GroupThousands(parsed.integerDigits);
  if (decimals > 0) {
    result += u'.';
    result += parsed.fractionDigits;
  }
  if (result.size() > kMaxCommaResult) return 0;
  out = std::move(result);
  return 1;
}

int KivFormat_ZeroPad(std::u16string& out, std::u16string_view text, std::int32_t width) {
  if (width < 0 || width > kMaxWidth) return 0;
  const auto wanted = static_cast<std::size_t>(width);
  std::u16string padded;
  if (text.size() < wanted) padded.assign(wanted - text.size(), u'0');
  padded += text;
  out = std::move(padded);
  return 1;
}

int KivFormat_ZeroCut(std::u16string& out, std::u16string_view number, std::int32_t minimumDecimals) {
  if (minimumDecimals > kMaxWidth) return 0;
  std::size_t skip = 0;
  while (skip + 1 < number.size() && number[skip] == u'0' && number[skip + 1] != u'.') ++skip;
  std::u16string result(number.substr(skip));
  if (minimumDecimals >= 1) {
    const std::size_t point = result.rfind(u'.');
    std::size_t decimals = 0;
    if (point == std::u16string::npos) {
      result += u'.';
    } else {
      decimals = result.size() - point - 1;
    }
    if (decimals < static_cast<std::size_t>(minimumDecimals)) {
      result.append(static_cast<std::size_t>(minimumDecimals) - decimals, u'0');
    }
  }
  out = std::move(result);
  return 1;
}

}  // namespace kiv::cmn
