/*
 * Collects the terminal's identity from system calls and the registry and lays it out in memory as
 * ini text with three sections. DevInfoText gathers its values first and then formats them line by
 * line, using OsLanguageId for one of them. Writing the text to disk is left to the caller.
 */
#include "dev_info.h"

#include <array>

#include "platform/codepage/format.h"
#include "platform/files/files.h"
#include "platform/registry/registry_key.h"
#include "setup/registry_text.h"
#include "setup/system_info.h"
#include "termsys/termsys.h"

namespace kiv::setup {

win::WORD OsLanguageId() {
  // The file outranks the system language: with it present even a 0x0411 system yields 0x0804. A
  // system language of 0x0804 without the file yields 0x0409.
  if (win::GetFileAttributes(u"\\Windows\\welcome.0804.dll") != win::INVALID_FILE_ATTRIBUTES) return 0x0804;
  return SystemDefaultLangId() == 0x0411 ? 0x0411 : 0x0409;
}

bool DevInfoText(std::u16string& text) {
  win::DWORD model = 0, version = 0, platform = 0;
  // Returns before text is cleared, so on failure the caller's string is unchanged.
  if (SysGetModelName(&model, &version, &platform, 0) != 1) return false;
  std::array<char16_t, 64> deviceId{};
  SysGetDeviceIDCode(deviceId.data());
  // Ends the string within the array whatever the call has written, since %s below reads up to a
  // zero.
  deviceId.back() = 0;
  win::DWORD userId = 0;
  SysGetUserIDCode(&userId);

  std::u16string name, edition;
  // Without the key or a value the strings stay empty, and NAME= and EDITION= are still written.
  if (const auto key = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, u"Platform", win::KEY_READ)) {
    name = ReadStringValue(key.get(), u"Name", 260).value_or(u"");
    edition = ReadStringValue(key.get(), u"EDITION", 260).value_or(u"");
  }
  const OsVersion os = OsVersionInfo();
  const auto line = [&text](const std::u16string& l) { text += l + u"\r\n"; };
  using kiv::text::Format;
  text.clear();
  line(u"[DEVICE]");
  line(Format(u"MODEL=%u", model));
  line(Format(u"VERSION=%u", version));
  line(Format(u"PLATFORM=%u", platform));
  line(Format(u"DEVICEID=%s", deviceId.data()));
  line(Format(u"USERID=%u", userId));
  line(Format(u"OSLANGID=0x%04x", OsLanguageId()));
  line(Format(u"LANGID=0x%04x", SystemDefaultLangId()));
  line(Format(u"USERLANGID=0x%04x", UserDefaultLangId()));
  line(Format(u"LCID=0x%04x", SystemDefaultLcid()));
  line(Format(u"USERLCID=0x%04x", UserDefaultLcid()));
  line(Format(u"PLATFORMTYPE=%s", PlatformType().c_str()));
  line(u"");
  line(u"[REG_PLATFORM]");
  line(Format(u"NAME=%s", name.c_str()));
  line(Format(u"EDITION=%s", edition.c_str()));
  line(u"");
  // Readers look the section up by this exact spelling.
  line(u"[GETVESIONEX]");
  line(Format(u"BUILDNUMBER=%u", os.build));
  line(Format(u"MAJORVERSION=%u", os.major));
  line(Format(u"MINORVERSION=%u", os.minor));
  line(Format(u"PLATFORMID=%u", os.platformId));
  line(Format(u"CSDVERSION=%s", os.csdVersion.c_str()));
  return true;
}

}  // namespace kiv::setup
