/*
 * Splits, trims and converts the texts of INI values. The functions keep no state; those that
 * return views point into the caller's text, which must outlive them.
 */
#include "text_items.h"

#include <cctype>
#include <charconv>
#include <string>

#include "platform/text/text.h"

namespace kiv::app {

std::u16string_view TrimSpace(std::u16string_view text) {
  std::size_t first = 0;
  while (first < text.size() && kiv::text::IsSpace(text[first])) ++first;
  std::size_t last = text.size();
  while (last > first && kiv::text::IsSpace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::vector<std::u16string> SplitItems(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    // The rest of the text is an item even when it is empty, so "a," gives "a" and an empty one.
    items.emplace_back(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
    if (end == std::u16string_view::npos) return items;
    start = end + 1;
  }
}

std::u16string_view ItemOf(const std::vector<std::u16string>& items, std::size_t index) {
  // The view points into items. When items is a temporary, the caller must copy the result within
  // the same statement.
  return index < items.size() ? std::u16string_view(items[index]) : std::u16string_view();
}

std::vector<std::u16string> LeadingItems(std::u16string_view text) {
  std::vector<std::u16string> items = SplitItems(text);
  std::size_t kept = 0;
  while (kept < items.size() && !items[kept].empty()) ++kept;
  items.resize(kept);
  return items;
}

std::u16string ExpandLineBreaks(std::u16string text) {
  static constexpr std::u16string_view kEscaped = u"\\r\\n";
  // The search goes on behind the inserted CR LF, two characters further.
  for (std::size_t at = text.find(kEscaped); at != std::u16string::npos; at = text.find(kEscaped, at + 2)) {
    text.replace(at, kEscaped.size(), u"\r\n");
  }
  return text;
}

double ParseDouble(std::u16string_view text) {
  std::size_t first = 0;
  while (first < text.size() && kiv::text::IsSpace(text[first])) ++first;
  std::string ascii;
  // Stops at the first character beyond ASCII, so the narrowing cast loses nothing.
  for (std::size_t i = first; i < text.size() && text[i] < 0x80; ++i) ascii += static_cast<char>(text[i]);
  const bool negative = !ascii.empty() && ascii.front() == '-';
  // from_chars accepts no plus sign, so the sign is taken off here and applied at the end. A
  // second sign, as in "+-5", fails the next test and gives 0.
  if (!ascii.empty() && (ascii.front() == '-' || ascii.front() == '+')) ascii.erase(0, 1);
  // Only plain decimal forms: no "inf", "nan" or hexadecimal numbers.
  if (ascii.empty() || !(std::isdigit(static_cast<unsigned char>(ascii.front())) || ascii.front() == '.')) return 0;
  double value = 0;
  // Stops at the first character that does not fit: "12.5kg" gives 12.5. On failure value keeps
  // its 0, as for a lone ".".
  std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, std::chars_format::general);
  return negative ? -value : value;
}

}  // namespace kiv::app
