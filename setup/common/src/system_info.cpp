#include "setup/system_info.h"

#include <array>
#include <fstream>
#include <string_view>

#include "platform/machine/machine.h"
#include "platform/text/text.h"

namespace kiv::setup {
namespace {

// A value of the [terminal] section of machine.ini (UTF-8 "key=value" lines), read as the
// platform reads its own settings there.
std::u16string Setting(std::string_view key, const char16_t* fallback) {
  std::ifstream in(kiv::machine::Current().root / "machine.ini", std::ios::binary);
  bool inTerminal = false;
  for (std::string line; std::getline(in, line);) {
    const auto trimmed = [](std::string_view text) {
      const auto first = text.find_first_not_of(" \t\r");
      if (first == std::string_view::npos) return std::string_view();
      return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
    };
    const std::string_view text = trimmed(line);
    if (text.starts_with('[')) {
      inTerminal = kiv::text::EqualsNoCase(kiv::text::Utf8ToUtf16(text), u"[terminal]");
      continue;
    }
    const auto eq = text.find('=');
    if (!inTerminal || eq == std::string_view::npos) continue;
    if (kiv::text::EqualsNoCase(kiv::text::Utf8ToUtf16(trimmed(text.substr(0, eq))), kiv::text::Utf8ToUtf16(key))) {
      return kiv::text::Utf8ToUtf16(trimmed(text.substr(eq + 1)));
    }
  }
  return fallback;
}

win::DWORD Number(std::string_view key, win::DWORD fallback) {
  const std::u16string text = Setting(key, u"");
  if (text.empty()) return fallback;
  const bool hex = text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
  return kiv::text::ParseULong(hex ? std::u16string_view(text).substr(2) : std::u16string_view(text), nullptr, hex ? 16 : 10);
}

struct LocaleName {
  win::WORD langId;
  std::u16string_view name;
};
constexpr std::array<LocaleName, 3> kLocaleNames = {{
    {0x0411, u"日本語"},
    {0x0409, u"English (United States)"},
    {0x0804, u"中文(简体)"},
}};

}  // namespace

win::WORD SystemDefaultLangId() { return kiv::machine::Current().langId; }
win::WORD UserDefaultLangId() { return static_cast<win::WORD>(Number("userlangid", SystemDefaultLangId())); }
win::DWORD SystemDefaultLcid() { return SystemDefaultLangId(); }
win::DWORD UserDefaultLcid() { return UserDefaultLangId(); }

std::u16string LanguageName(win::DWORD lcid) {
  for (const auto& locale : kLocaleNames) {
    if (locale.langId == (lcid & 0xFFFF)) return std::u16string(locale.name);
  }
  return {};
}

std::u16string PlatformType() { return Setting("platformtype", u"").substr(0, 64); }

OsVersion OsVersionInfo() {
  OsVersion version;
  version.build = Number("osbuild", version.build);
  version.major = Number("osmajor", version.major);
  version.minor = Number("osminor", version.minor);
  version.csdVersion = Setting("csdversion", u"");
  return version;
}

}  // namespace kiv::setup
