/*
 * Expands a date pattern such as "%YYYY/%MM/%DD(%W)" into text. The pattern is read from left to
 * right; at each position the first matching token of the table is replaced, and a character that
 * starts no token is copied.
 */
#include "bezel/format_date.h"

#include <array>
#include <cstdio>

namespace {

enum class Token { FourDigitYear, Year, Month, MonthBlank, Day, DayBlank, WeekName, Percent };

struct TokenText {
  std::u16string_view text;
  Token token;
};

// Longer tokens first: "%MM" must win over "%M".
static constexpr std::array<TokenText, 8> kTokens{{
    {u"%YYYY", Token::FourDigitYear},
    {u"%YY", Token::Year},
    {u"%MM", Token::Month},
    {u"%M", Token::MonthBlank},
    {u"%DD", Token::Day},
    {u"%D", Token::DayBlank},
    {u"%W", Token::WeekName},
    {u"%%", Token::Percent},
}};

// Widens the digits one by one, which suffices as they are plain ASCII. snprintf returns the
// length it wanted, not the length it wrote, so the loop also stops at the buffer's end.
void AppendPrinted(std::u16string& out, const char* format, int value) {
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, format, value);
  for (int i = 0; i < length && i < static_cast<int>(sizeof digits) - 1; ++i) out += static_cast<char16_t>(digits[i]);
}

// Gives the entry at a zero-based index: for "Su,Mo,Tu" and 2, "Su," and "Mo," are cut off and
// "Tu" is left. A negative index or a list that is too short gives an empty text.
std::u16string_view Field(std::u16string_view list, int index) {
  if (index < 0) return {};
  for (int i = 0; i < index; ++i) {
    const std::size_t comma = list.find(u',');
    if (comma == std::u16string_view::npos) return {};
    list.remove_prefix(comma + 1);
  }
  // The last entry has no comma; find then gives npos and substr takes all that is left.
  return list.substr(0, list.find(u','));
}

}  // namespace

// Appends to out without clearing it, and returns 1 in all cases. With the pattern above, 5 March
// 2024, day of week 2 and English names give "2024/03/05(Tu)".
int Bezel_FormatDate(int year, int month, int day, int dayOfWeek, std::u16string_view weeks,
                     std::u16string_view format, std::u16string& out) {
  for (std::size_t at = 0; at < format.size();) {
    const std::u16string_view rest = format.substr(at);
    const TokenText* found = nullptr;
    for (const TokenText& token : kTokens) {
      if (rest.starts_with(token.text)) {
        found = &token;
        break;
      }
    }
    if (found == nullptr) {
      // An unknown token such as "%H" comes through unchanged, one character at a time.
      out += format[at++];
      continue;
    }
    switch (found->token) {
      case Token::FourDigitYear:
        // Printing century and year apart gives four digits: 2024 is "20" and "24".
        AppendPrinted(out, "%02d", year / 100);
        AppendPrinted(out, "%02d", year % 100);
        break;
      case Token::Year: AppendPrinted(out, "%02d", year % 100); break;
      case Token::Month: AppendPrinted(out, "%02d", month); break;
      // Pads with a blank instead of a zero: 3 becomes " 3".
      case Token::MonthBlank: AppendPrinted(out, "%2d", month); break;
      case Token::Day: AppendPrinted(out, "%02d", day); break;
      case Token::DayBlank: AppendPrinted(out, "%2d", day); break;
      case Token::WeekName: out += Field(weeks, dayOfWeek); break;
      case Token::Percent: out += u"%%"; break;
    }
    at += found->text.size();
  }
  return 1;
}
