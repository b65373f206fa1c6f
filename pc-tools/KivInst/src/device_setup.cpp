/*
 * Makes the installer's decisions without showing anything. ModeFor picks the step from the first
 * argument. ProbeAfter walks from query to query until the terminal's language or system is known,
 * and CheckPcOS tells whether the PC has a folder for a language. SetDeviceScript reads the device
 * report and checks its free texts before it fills in the script's macros.
 */
#include "kivinst/device_setup.h"

#include <array>
#include <cwchar>

#include "common/lang.h"
#include "platform/codepage/format.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"

namespace kiv::inst {
namespace {

std::u16string Read(const std::u16string& ini, const char16_t* section, const char16_t* key, const char16_t* fallback,
                    std::size_t size) {
  std::array<char16_t, 260> value{};
  // The size is given to the read as the buffer's length, so a caller may pass at most 260.
  win::GetPrivateProfileString(section, key, fallback, value.data(), static_cast<win::DWORD>(size), ini.c_str());
  return value.data();
}

// An identifier as the script takes it: the hexadecimal value written with four upper-case digits.
// Read as wcstoul reads base 16 (an "0x" may lead; too large a value saturates), so that a
// language or locale identifier of any size is written as the number it is.
std::u16string Identifier(const std::u16string& ini, const char16_t* key) {
  const std::u16string text = Read(ini, u"DEVICE", key, u"0x0409", 32);
  // Gives one spelling to compare with: "0x0411" and "411" both become "0411". A missing key
  // counts as 0409.
  return kiv::text::Format(u"%04X", kiv::text::ParseULong(text, nullptr, 16));
}

}  // namespace

Mode ModeFor(const std::u16string* argument) {
  Mode mode;
  if (argument == nullptr) return mode;
  mode.stepMode = false;
  const std::u16string& a = *argument;
  const auto endsWith = [&](std::u16string_view suffix) {
    // The length is tested first; for an argument shorter than the suffix the subtraction would
    // wrap and substr would throw.
    return a.size() >= suffix.size() && kiv::text::EqualsNoCase(std::u16string_view(a).substr(a.size() - suffix.size()), suffix);
  };
  if (endsWith(u".scr") || endsWith(u".txt")) {
    mode.step = kScriptStep;
    mode.script = a;
    return mode;
  }
  mode.step = kiv::text::ParseLong(a);
  return mode;
}

bool IsSafeDeviceText(const std::u16string& value) {
  // Two dots together are refused, a single one is allowed: "5.1" passes, and so does an empty
  // text.
  if (value.find(u"..") != std::u16string::npos) return false;
  for (char16_t c : value) {
    if (c < 0x20 || c == 0x7F || c == u'"' || c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?')
      return false;
  }
  return true;
}

std::uint32_t SetDeviceScript(const std::u16string& folder, kiv::kivzly::ScriptMacros& m) {
  const std::u16string ini = kiv::path::Combine(folder, u"DevInfo.ini");
  const std::u16string edition = Read(ini, u"REG_PLATFORM", u"EDITION", u"", 260);
  const std::u16string platformType = Read(ini, u"DEVICE", u"PLATFORMTYPE", u"", 260);
  // Checked before a macro is written, so a refused report leaves none of its values behind.
  if (!IsSafeDeviceText(edition) || !IsSafeDeviceText(platformType)) {
    // The program folder does not come from the report and is carried over the reset.
    const std::u16string programFolder = m.programFolder;
    m = kiv::kivzly::ScriptMacros();
    m.programFolder = programFolder;
    return kDeviceInfoFailed;
  }
  m.model = kiv::text::Format(u"%d", static_cast<int>(win::GetPrivateProfileInt(u"DEVICE", u"MODEL", 0, ini.c_str())));
  m.osLangId = Identifier(ini, u"OSLANGID");
  m.osLang = m.osLangId == u"0411" ? u"J" : u"E";
  m.langId = Identifier(ini, u"LANGID");
  m.userLangId = Identifier(ini, u"USERLANGID");
  m.lcid = Identifier(ini, u"LCID");
  m.userLcid = Identifier(ini, u"USERLCID");
  m.langPath = kiv::cmn::KivCmnPC_GetLangPath(folder.c_str());
  m.edition = edition;
  m.platformType = platformType;
  // With the language error the macros stay filled, unlike after the refusal above.
  return m.langId == u"0411" || !kiv::text::EqualsNoCase(m.langPath, u"ja") ? 0 : kLanguageCheckFailed;
}

bool CheckPcOS(const std::u16string& folder, const std::u16string& language) {
  const std::u16string path = kiv::path::Combine(kiv::path::Combine(folder, u"..\\HTSETUP\\HTINST"), language);
  const win::DWORD a = win::GetFileAttributes(path.c_str());
  // A plain file of that name does not count. The value for a missing path has the directory bit
  // set too and is excluded first.
  return a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Kinds 1 to 3 settle the language: a find at 1 or 2 means 0411, and with nothing found the chain
// ends at 3 with 0409. Kind 4 settles the system; other numbers are treated like it.
ProbeStep ProbeAfter(int kind, bool found) {
  switch (kind) {
    case 1: return found ? ProbeStep{u"0411", u"", 0} : ProbeStep{u"", u"", 2};
    case 2: return found ? ProbeStep{u"0411", u"", 0} : ProbeStep{u"", u"", 3};
    case 3: return ProbeStep{found ? u"0804" : u"0409", u"", 0};
    default: return ProbeStep{u"", found ? u"WM" : u"CE", 0};
  }
}

}  // namespace kiv::inst
