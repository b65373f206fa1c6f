#include "platform/text/text.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kiv::text {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// White space is the Unicode White_Space property, the set a Unicode-aware iswspace accepts
// (Windows classifies these as C1_SPACE). One set serves trimming, tokenizing and number
// parsing alike, so a value trimmed in one place is never "not blank" in another. It holds the
// ideographic space U+3000 because Japanese input pads fields with it, and stored data is
// trimmed of it.
struct SpaceRange {
  char16_t first;
  char16_t last;
};

constexpr std::array<SpaceRange, 10> kSpaces{{
    {0x0009, 0x000D},  // TAB, LF, VT, FF, CR
    {0x0020, 0x0020},
    {0x0085, 0x0085},  // NEXT LINE
    {0x00A0, 0x00A0},  // NO-BREAK SPACE
    {0x1680, 0x1680},
    {0x2000, 0x200A},  // the typographic spaces
    {0x2028, 0x2029},  // LINE and PARAGRAPH SEPARATOR
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},  // IDEOGRAPHIC SPACE
}};

// Case mapping: the simple one-to-one mappings of the letters that Japanese (code page 932) and
// Western (code page 1252) text can hold: ASCII, Latin-1 and the 1252 extras, Greek, Cyrillic,
// Roman numerals and full-width Latin. Names compare as Windows' ordinal ignore-case comparison
// does: both sides upper-cased, then unit by unit. Characters outside the table have no case.
struct CaseRange {
  char16_t first;  // lower-case range
  char16_t last;
  int delta;        // lower + delta = upper
  bool reversible;  // false where the upper case maps back to another lower case letter
};

constexpr std::array<CaseRange, 14> kCases{{
    {0x0061, 0x007A, -32, true},     // a-z
    {0x00E0, 0x00F6, -32, true},     // Latin-1, before the division sign
    {0x00F8, 0x00FE, -32, true},     // Latin-1, after it
    {0x00FF, 0x00FF, 0x79, true},    // y diaeresis -> U+0178
    {0x0153, 0x0153, -1, true},      // oe
    {0x0161, 0x0161, -1, true},      // s caron
    {0x017E, 0x017E, -1, true},      // z caron
    {0x03B1, 0x03C1, -32, true},     // alpha-rho
    {0x03C2, 0x03C2, -31, false},    // final sigma -> SIGMA, whose lower case is sigma
    {0x03C3, 0x03C9, -32, true},     // sigma-omega
    {0x0430, 0x044F, -32, true},     // Cyrillic a-ya
    {0x0450, 0x045F, -80, true},     // Cyrillic ie grave - dzhe
    {0x2170, 0x217F, -16, true},     // small Roman numerals
    {0xFF41, 0xFF5A, -32, true},     // full-width a-z
}};

constexpr bool CaseTableIsOrdered() {
  for (std::size_t i = 1; i < kCases.size(); ++i) {
    if (kCases[i].first <= kCases[i - 1].last) return false;
  }
  return true;
}
static_assert(CaseTableIsOrdered());

// The value of a digit in bases up to 36; full-width digits count as Windows' wide-character
// conversions count them. Returns 99 for anything else.
int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  if (c >= 0xFF10 && c <= 0xFF19) return c - 0xFF10;
  return 99;
}

struct ParsedNumber {
  bool negative = false;
  bool overflow = false;  // magnitude above UINT32_MAX
  std::uint32_t magnitude = 0;
  std::size_t end = 0;  // 0: no digits
};

ParsedNumber ParseNumber(std::u16string_view s, int base) {
  ParsedNumber n;
  if (base != 0 && (base < 2 || base > 36)) return n;
  std::size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) n.negative = s[i++] == u'-';
  const bool zeroFirst = i < s.size() && s[i] == u'0';
  const bool hexPrefix = zeroFirst && i + 2 < s.size() && (s[i + 1] == u'x' || s[i + 1] == u'X') &&
                         DigitValue(s[i + 2]) < 16;
  if ((base == 0 || base == 16) && hexPrefix) {
    base = 16;
    i += 2;
  } else if (base == 0) {
    base = zeroFirst ? 8 : 10;
  }
  const std::size_t digitsStart = i;
  std::uint64_t value = 0;
  for (; i < s.size(); ++i) {
    const int d = DigitValue(s[i]);
    if (d >= base) break;
    if (!n.overflow) {
      value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      n.overflow = value > std::numeric_limits<std::uint32_t>::max();
    }
  }
  if (i == digitsStart) return ParsedNumber{};
  n.magnitude = static_cast<std::uint32_t>(value);
  n.end = i;
  return n;
}

}  // namespace

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const char16_t x = ToUpper(a[i]);
    const char16_t y = ToUpper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::u16string Utf8ToUtf16(std::string_view s, bool* lossy) {
  std::u16string out;
  out.reserve(s.size());
  bool replaced = false;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int need = 0;
    char32_t cp = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) low = 0xA0;  // no overlong forms
      if (b == 0xED) high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    }
    ++i;
    int got = 0;
    while (got < need && i < s.size()) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c < low || c > high) break;
      cp = (cp << 6) | (c & 0x3F);
      low = 0x80;
      high = 0xBF;
      ++i;
      ++got;
    }
    if (need == 0 || got < need) {
      // The bytes read so far are one maximal ill-formed subpart; the byte that broke the
      // sequence starts afresh.
      out.push_back(kReplacement);
      replaced = true;
    } else {
      AppendUtf16(out, cp);
    }
  }
  if (lossy) *lossy = replaced;
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s, bool* lossy) {
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  bool replaced = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendUtf8(out, kReplacement);
      replaced = true;
    } else {
      AppendUtf8(out, c);
    }
  }
  if (lossy) *lossy = replaced;
  return out;
}

bool IsSpace(char16_t c) {
  if (c < 0x80) return c == u' ' || (c >= 0x09 && c <= 0x0D);
  return std::any_of(kSpaces.begin(), kSpaces.end(),
                     [c](const SpaceRange& r) { return c >= r.first && c <= r.last; });
}

std::int32_t ParseLong(std::u16string_view s, std::size_t* end, int base) {
  const ParsedNumber n = ParseNumber(s, base);
  if (end) *end = n.end;
  constexpr std::uint32_t kMaxMagnitude = std::numeric_limits<std::int32_t>::max();
  if (n.negative) {
    if (n.overflow || n.magnitude > kMaxMagnitude + 1u) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(0u - n.magnitude);
  }
  if (n.overflow || n.magnitude > kMaxMagnitude) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(n.magnitude);
}

std::uint32_t ParseULong(std::u16string_view s, std::size_t* end, int base) {
  const ParsedNumber n = ParseNumber(s, base);
  if (end) *end = n.end;
  if (n.overflow) return std::numeric_limits<std::uint32_t>::max();
  return n.negative ? 0u - n.magnitude : n.magnitude;
}

char16_t ToUpper(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  for (const CaseRange& r : kCases) {
    if (c < r.first) break;
    if (c <= r.last) return static_cast<char16_t>(c + r.delta);
  }
  return c;
}

char16_t ToLower(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  for (const CaseRange& r : kCases) {
    if (r.reversible && c >= r.first + r.delta && c <= r.last + r.delta) {
      return static_cast<char16_t>(c - r.delta);
    }
  }
  return c;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::u16string ToUpper(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = ToUpper(c);
  return out;
}

std::u16string ToLower(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) c = ToLower(c);
  return out;
}

}  // namespace kiv::text

namespace kiv::text {

std::size_t FittingLength(std::u16string_view text, std::size_t maxUnits) {
  if (text.size() <= maxUnits) return text.size();
  std::size_t n = maxUnits;
  if (n > 0 && IsHighSurrogate(text[n - 1]) && IsLowSurrogate(text[n])) --n;
  return n;
}

int CopyFitting(std::u16string_view text, char16_t* buffer, int maxCount) {
  if (buffer == nullptr || maxCount <= 0) return 0;
  const std::size_t n = FittingLength(text, static_cast<std::size_t>(maxCount - 1));
  std::copy_n(text.data(), n, buffer);
  buffer[n] = u'\0';
  return static_cast<int>(n);
}

}  // namespace kiv::text
