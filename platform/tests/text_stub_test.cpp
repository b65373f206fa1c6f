// TEMPORARY: stands in for text.cpp and codepage.cpp until they are merged; removed then.
#include <string>

#include "platform/codepage.h"
#include "platform/text.h"

namespace kiv::text {

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    char32_t cp;
    int n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
    else { cp = c & 0x07; n = 4; }
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    i += n;
    if (cp >= 0x10000) { cp -= 0x10000; out += char16_t(0xD800 + (cp >> 10)); out += char16_t(0xDC00 + (cp & 0x3FF)); }
    else out += char16_t(cp);
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size()) cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) { out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
    else { out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
  }
  return out;
}

std::u16string ToUpper(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  return out;
}
std::u16string ToLower(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out) if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return out;
}
int CompareNoCase(std::u16string_view a, std::u16string_view b) { return ToUpper(a).compare(ToUpper(b)); }
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) { return ToUpper(a) == ToUpper(b); }

}  // namespace kiv::text

namespace kiv::codepage {
win::UINT Ansi() { return 932; }
std::u16string ToUtf16(std::string_view ansi, win::UINT, bool*) { return text::Utf8ToUtf16(ansi); }
std::string FromUtf16(std::u16string_view t, win::UINT, bool*) { return text::Utf16ToUtf8(t); }
}  // namespace kiv::codepage
