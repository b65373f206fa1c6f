#include "platform/text/secret.h"

#include <array>

#include "platform/text/text.h"

namespace kiv::secret {
namespace {

// Contained anywhere in a name (without case): "DbPassword", "BT_PASSKEY".
constexpr std::array<std::u16string_view, 5> kSecretParts{u"PASSWORD", u"PASSWD", u"PASSKEY", u"PASSPHRASE", u"SECRET"};
// Only as whole words, since they occur inside ordinary words ("PASSAGE", "SPINE").
constexpr std::array<std::u16string_view, 3> kSecretWords{u"PWD", u"PASS", u"PIN"};

bool IsNameChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}
bool IsLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool IsAlnum(char16_t c) { return IsNameChar(c) && c != u'_'; }

}  // namespace

bool IsSecretName(std::u16string_view name) {
  std::u16string upper = kiv::text::ToUpper(name);
  for (std::u16string_view part : kSecretParts)
    if (upper.find(part) != std::u16string::npos) return true;
  // Words end at non-alphanumerics and where a lower-case letter meets an upper-case one.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    bool boundary = i == name.size() || !IsAlnum(name[i]) || (i > start && IsLower(name[i - 1]) && IsUpper(name[i]));
    if (!boundary) continue;
    std::u16string_view word = std::u16string_view(upper).substr(start, i - start);
    for (std::u16string_view secret : kSecretWords)
      if (word == secret) return true;
    start = (i < name.size() && IsAlnum(name[i])) ? i : i + 1;
  }
  return false;
}

std::u16string MaskSecrets(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t eq = text.find(u'=', pos);
    if (eq == std::u16string_view::npos) break;
    // The name is the run of name characters (and blanks) right before '='.
    std::size_t nameStart = eq;
    while (nameStart > pos && (IsNameChar(text[nameStart - 1]) || text[nameStart - 1] == u' ')) --nameStart;
    std::u16string_view name = text.substr(nameStart, eq - nameStart);
    out.append(text.substr(pos, eq + 1 - pos));
    std::size_t valueEnd;
    if (eq + 1 < text.size() && text[eq + 1] == u'{') {
      valueEnd = eq + 2;
      while (valueEnd < text.size()) {
        if (text[valueEnd] == u'}') {
          if (valueEnd + 1 < text.size() && text[valueEnd + 1] == u'}') {
            valueEnd += 2;
            continue;
          }
          ++valueEnd;
          break;
        }
        ++valueEnd;
      }
    } else {
      valueEnd = text.find(u';', eq + 1);
      if (valueEnd == std::u16string_view::npos) valueEnd = text.size();
    }
    std::u16string_view value = text.substr(eq + 1, valueEnd - eq - 1);
    if (IsSecretName(name) && !value.empty())
      out.append(kMask);
    else
      out.append(value);
    pos = valueEnd;
  }
  out.append(text.substr(pos));
  return out;
}

std::u16string MaskValue(std::u16string_view name, std::u16string_view value) {
  if (IsSecretName(name) && !value.empty()) return std::u16string(kMask);
  return MaskSecrets(value);
}

}  // namespace kiv::secret
