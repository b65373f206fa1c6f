#include "setup/system_info.h"

#include <array>
#include <string_view>

#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "termsys/terminal_settings.h"

namespace kiv::setup {
namespace {

std::u16string Setting(std::string_view key, const char16_t* fallback) {
  return kiv::termsys::TerminalSetting(key, fallback);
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
