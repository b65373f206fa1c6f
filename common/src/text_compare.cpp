/*
 * Compares the start or the end of a text with a given part, with or without regard to case. All
 * four functions return 0 for a match, -1 when either pointer is null and 1 when the text is
 * shorter than the part.
 */
#include "common/text_compare.h"

#include <string_view>

#include "platform/text/text.h"

namespace kiv::cmn {
namespace {

// Reduces a comparison result of any size to -1, 0 or 1.
int Sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

int _tcslcmp(const char16_t* text, const char16_t* prefix) {
  if (text == nullptr || prefix == nullptr) return -1;
  const std::u16string_view t(text), p(prefix);
  if (t.size() < p.size()) return 1;
  // Only the first p.size() units count, so "abc" matches the prefix "ab", and an empty prefix
  // matches every text.
  return Sign(t.substr(0, p.size()).compare(p));
}

int _tcslicmp(const char16_t* text, const char16_t* prefix) {
  if (text == nullptr || prefix == nullptr) return -1;
  const std::u16string_view t(text), p(prefix);
  if (t.size() < p.size()) return 1;
  return Sign(kiv::text::CompareNoCase(t.substr(0, p.size()), p));
}

int _tcsrcmp(const char16_t* text, const char16_t* suffix) {
  if (text == nullptr || suffix == nullptr) return -1;
  const std::u16string_view t(text), s(suffix);
  if (t.size() < s.size()) return 1;
  const std::u16string_view tail = t.substr(t.size() - s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (tail[i] != s[i]) return tail[i] < s[i] ? -1 : 1;
  }
  return 0;
}

int _tcsricmp(const char16_t* text, const char16_t* suffix) {
  if (text == nullptr || suffix == nullptr) return -1;
  const std::u16string_view t(text), s(suffix);
  if (t.size() < s.size()) return 1;
  return Sign(kiv::text::CompareNoCase(t.substr(t.size() - s.size()), s));
}

}  // namespace kiv::cmn
