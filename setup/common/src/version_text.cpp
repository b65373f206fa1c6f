#include "setup/version_text.h"

#include <array>

#include "common/text_check.h"
#include "platform/text/text.h"

namespace kiv::setup {

std::u16string_view CabinetVersionText(std::u16string_view name) {
  const auto first = name.find(u'.');
  if (first == std::u16string_view::npos) return {};
  const auto rest = name.substr(first + 1);
  return rest.substr(0, rest.find(u'.'));
}

std::optional<std::int32_t> CabinetVersion(std::u16string_view name) {
  const std::u16string text(CabinetVersionText(name));
  if (text.empty()) return 0;
  if (!kiv::cmn::KivCheck_Long(text.c_str())) return std::nullopt;
  return kiv::text::ParseLong(text);
}

std::u16string CabinetVersionPattern(std::u16string_view name) {
  std::u16string pattern(name.substr(0, name.find(u'.')));
  pattern += u".*.CAB";
  return pattern;
}

namespace {

using VersionParts = std::array<std::uint32_t, 4>;

bool IsVersionSeparator(char16_t c) { return c == u' ' || c == u',' || c == u'.' || c == u'\t'; }

VersionParts VersionPartsOf(std::u16string_view text) {
  VersionParts parts{};
  std::size_t index = 0;
  std::size_t i = 0;
  while (i < text.size() && index < parts.size()) {
    while (i < text.size() && IsVersionSeparator(text[i])) ++i;
    if (i == text.size()) break;
    std::uint64_t value = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
      value = std::min<std::uint64_t>(value * 10 + (text[i] - u'0'), UINT32_MAX);
      ++i;
    }
    while (i < text.size() && !IsVersionSeparator(text[i])) ++i;
    parts[index++] = static_cast<std::uint32_t>(value);
  }
  return parts;
}

}  // namespace

int CompareVersion(std::u16string_view a, std::u16string_view b) {
  const auto order = VersionPartsOf(a) <=> VersionPartsOf(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

std::optional<std::uint32_t> PackVersionNumber(std::u16string_view text) {
  const auto point = text.find(u'.');
  if (point == std::u16string_view::npos || point == 0 || point > 4 || text.size() != point + 3) return std::nullopt;
  std::uint32_t number = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == point) continue;
    if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    number = number * 10 + static_cast<std::uint32_t>(text[i] - u'0');
  }
  return number;
}

bool PackIsNewer(const std::optional<std::u16string>& installed, std::u16string_view pack) {
  const auto packNumber = PackVersionNumber(pack);
  if (!packNumber) return false;
  if (!installed) return true;
  const auto installedNumber = PackVersionNumber(*installed);
  return installedNumber && *installedNumber < *packNumber;
}

}  // namespace kiv::setup
