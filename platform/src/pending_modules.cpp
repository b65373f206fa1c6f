// TEMPORARY: stand-ins for machine.cpp and text.cpp until they land on main. Delete on merge.
#include <sys/stat.h>

#include <cstdlib>

#include "platform/machine.h"
#include "platform/text.h"

namespace kiv::machine {
namespace {
Settings& settings() {
  static Settings s = [] {
    Settings r;
    const char* root = std::getenv("KIV_ROOT");
    r.root = root && *root ? std::filesystem::path(root) : std::filesystem::current_path();
    return r;
  }();
  return s;
}
}  // namespace
const Settings& Current() { return settings(); }
void Use(const std::filesystem::path& root) { settings().root = root; }
std::filesystem::path RunDir() {
  auto p = Current().root / "run";
  std::error_code ec;
  std::filesystem::create_directories(p, ec);
  ::chmod(p.c_str(), 0700);
  return p;
}
}  // namespace kiv::machine

namespace kiv::text {
std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    char32_t cp;
    int n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
    else { cp = c & 0x07; n = 4; }
    if (i + n > s.size()) { out.push_back(0xFFFD); break; }
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    i += n;
    if (cp >= 0x10000) { cp -= 0x10000; out.push_back(0xD800 + (cp >> 10)); out.push_back(0xDC00 + (cp & 0x3FF)); }
    else out.push_back(static_cast<char16_t>(cp));
  }
  return out;
}
std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size()) { cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00); }
    if (cp < 0x80) out.push_back(char(cp));
    else if (cp < 0x800) { out.push_back(char(0xC0 | (cp >> 6))); out.push_back(char(0x80 | (cp & 0x3F))); }
    else if (cp < 0x10000) { out.push_back(char(0xE0 | (cp >> 12))); out.push_back(char(0x80 | ((cp >> 6) & 0x3F))); out.push_back(char(0x80 | (cp & 0x3F))); }
    else { out.push_back(char(0xF0 | (cp >> 18))); out.push_back(char(0x80 | ((cp >> 12) & 0x3F))); out.push_back(char(0x80 | ((cp >> 6) & 0x3F))); out.push_back(char(0x80 | (cp & 0x3F))); }
  }
  return out;
}
std::u16string ToUpper(std::u16string_view s) {
  std::u16string r(s);
  for (auto& c : r) if (c >= u'a' && c <= u'z') c -= 32;
  return r;
}
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) { return ToUpper(a) == ToUpper(b); }
std::int32_t ParseLong(std::u16string_view s, std::size_t* end, int base) {
  std::string n = Utf16ToUtf8(s);
  char* e = nullptr;
  long long v = std::strtoll(n.c_str(), &e, base);
  if (end) *end = e - n.c_str();
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return static_cast<std::int32_t>(v);
}
}  // namespace kiv::text
namespace kiv::text {
std::uint32_t ParseULong(std::u16string_view s, std::size_t* end, int base) {
  std::string n = Utf16ToUtf8(s);
  char* e = nullptr;
  unsigned long long v = std::strtoull(n.c_str(), &e, base);
  if (end) *end = e - n.c_str();
  return v > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(v);
}
}  // namespace kiv::text
