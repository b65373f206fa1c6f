/*
 * Measures how many display columns a UTF-16 text takes: one for a code point in the half-width
 * table, two for any other. Kiv_GetDispLen joins surrogate pairs first, then looks each code point
 * up by binary search.
 */
#include "common/display_width.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "trace.h"

namespace kiv::cmn {
namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Code points of East-Asian width Na or H, made by common/tools/gen_halfwidth_table.py
// (Unicode 14.0.0).
constexpr std::array<CodePointRange, 14> kHalfWidth{{
    {0x0020, 0x007E},
    {0x00A2, 0x00A3},
    {0x00A5, 0x00A6},
    {0x00AC, 0x00AC},
    {0x00AF, 0x00AF},
    {0x20A9, 0x20A9},
    {0x27E6, 0x27ED},
    {0x2985, 0x2986},
    {0xFF61, 0xFFBE},
    {0xFFC2, 0xFFC7},
    {0xFFCA, 0xFFCF},
    {0xFFD2, 0xFFD7},
    {0xFFDA, 0xFFDC},
    {0xFFE8, 0xFFEE},
}};

constexpr bool IsSortedAndDisjoint() {
  for (std::size_t i = 0; i < kHalfWidth.size(); ++i) {
    if (kHalfWidth[i].first > kHalfWidth[i].last) return false;
    if (i > 0 && kHalfWidth[i - 1].last >= kHalfWidth[i].first) return false;
  }
  return true;
}
static_assert(IsSortedAndDisjoint(), "the binary search needs sorted, disjoint ranges");

bool IsHalfWidth(char32_t cp) {
  // Finds the first range starting after cp, so only the range before it can hold cp. For U+00A4
  // that one ends at U+00A3, so the answer is no.
  const auto it = std::upper_bound(kHalfWidth.begin(), kHalfWidth.end(), cp,
                                   [](char32_t value, const CodePointRange& r) { return value < r.first; });
  return it != kHalfWidth.begin() && cp <= std::prev(it)->last;
}

}  // namespace

std::int32_t Kiv_GetDispLen(std::u16string_view text) {
  KIV_TRACE_START(nullptr, u"Kiv_GetDispLen", u"%s", ShownInTrace(text).c_str());
  std::int32_t width = 0;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    char32_t cp = text[pos];
    if (cp >= 0xD800 && cp <= 0xDBFF && pos + 1 < text.size() && text[pos + 1] >= 0xDC00 &&
        text[pos + 1] <= 0xDFFF) {
      // Joined, a pair counts two columns, not four: D83D DE00 becomes U+1F600. A lone surrogate
      // stays as it is and also counts two.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[pos + 1] - 0xDC00);
      ++pos;
    }
    width += IsHalfWidth(cp) ? 1 : 2;
  }
  KIV_TRACE_END(u"%ld", width);
  return width;
}

}  // namespace kiv::cmn
