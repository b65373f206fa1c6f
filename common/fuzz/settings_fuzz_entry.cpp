#include "settings_fuzz_entry.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/settings_snapshot.h"
#include "platform/text/utf16le.h"
#include "settings_lookup.h"
#include "terminal/settings_rewrite.h"

namespace kiv::cmn::fuzz {
namespace {

struct Names {
  std::u16string_view section;
  std::u16string_view key;
};

constexpr std::array<Names, 4> kNames{{{u"App", u"K"}, {u"設定", u"名前"}, {u"a]b", u";k"}, {u"", u""}}};

std::optional<std::u16string> Find(const std::string& content, const Names& names) {
  if (content.empty()) return std::nullopt;
  std::string bytes = content;
  std::FILE* file = ::fmemopen(bytes.data(), bytes.size(), "rb");
  if (file == nullptr) std::abort();
  std::optional<std::u16string> value = detail::FindSetting(file, names.section, names.key);
  std::fclose(file);
  return value;
}

bool HasCrLfLines(const std::string& bytes) {
  if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE' || bytes.size() % 2 != 0) return false;
  const std::u16string text = kiv::utf16le::FromBytes(std::string_view(bytes).substr(2));
  if (!text.ends_with(u"\r\n")) return false;
  for (std::size_t lf = text.find(u'\n'); lf != std::u16string::npos; lf = text.find(u'\n', lf + 1)) {
    if (lf == 0 || text[lf - 1] != u'\r') return false;
  }
  return true;
}

}  // namespace

int Settings(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Names& names = kNames[data[0] % kNames.size()];
  const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::optional<std::u16string> value = Find(content, names);
  if (value && (value->size() > 4095 || value->find(u'\n') != std::u16string::npos)) std::abort();
  // The snapshot's index finds what the scan finds, in piece mode and under a whole-line limit.
  const SettingsSnapshot snapshot = SettingsSnapshot::Parse(content);
  if (snapshot.FindPiece(names.section, names.key) != value) std::abort();
  for (const std::int32_t size : {1, 8, 8192}) {
    if (content.empty()) break;
    std::string bytes = content;
    std::FILE* file = ::fmemopen(bytes.data(), bytes.size(), "rb");
    if (file == nullptr) std::abort();
    const auto whole = detail::FindSetting(file, names.section, names.key, static_cast<std::size_t>(size) + 4095);
    std::fclose(file);
    if (snapshot.FindWhole(names.section, names.key, size) != whole) std::abort();
  }

  const std::string once = detail::RewriteSettings(&content, names.section, names.key, u"v");
  if (!HasCrLfLines(once)) std::abort();
  if (detail::RewriteSettings(&once, names.section, names.key, u"v") != once) std::abort();
  if (!Find(once, names)) std::abort();
  return 0;
}

}  // namespace kiv::cmn::fuzz
