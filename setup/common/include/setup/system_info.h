// What the terminal's system tells about itself that the installers check: language and locale
// identifiers and names, the platform type of the device information, and the operating
// system's version. Each value comes from the machine's settings ($KIV_ROOT/machine.ini):
//   [machine]  langid=0x0411          the system default language (and locale)
//   [terminal] userlangid=            the user default language; the system one when absent
//              platformtype=Gorvel    the platform type text (SPI_GETPLATFORMTYPE)
//              osbuild=5138  osmajor=5  osminor=0  csdversion=
#pragma once

#include <string>

#include "platform/base/types.h"

namespace kiv::setup {

win::WORD SystemDefaultLangId();
win::WORD UserDefaultLangId();
win::DWORD SystemDefaultLcid();  // the locale of the system language, sort order 0
win::DWORD UserDefaultLcid();

// The locale's language name as the system shows it (LOCALE_SLANGUAGE): "日本語",
// "English (United States)", "中文(简体)"; empty for a locale it does not know.
std::u16string LanguageName(win::DWORD lcid);

// The platform type text, up to 64 characters.
std::u16string PlatformType();

struct OsVersion {
  win::DWORD build = 0;
  win::DWORD major = 5;
  win::DWORD minor = 0;
  win::DWORD platformId = 3;  // VER_PLATFORM_WIN32_CE
  std::u16string csdVersion;
};
OsVersion OsVersionInfo();

}  // namespace kiv::setup
