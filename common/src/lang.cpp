#include "common/lang.h"

#if !KIV_TERMINAL_BUILD

#include <array>
#include <string>
#include <string_view>

#include "common/paths.h"
#include "folder_entries.h"
#include "logged_calls.h"
#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/codepage/format.h"
#include "platform/machine/machine.h"
#include "platform/profile/profile.h"
#include "trace.h"

namespace kiv::cmn {
namespace {

constexpr std::u16string_view kDefaultLanguage = u"en";
constexpr win::DWORD kMessageCapacity = 1024;  // 1023 characters and the terminator

using PathBuffer = std::array<char16_t, win::MAX_PATH>;

// base when given, else the program's folder.
PathBuffer BaseFolder(const char16_t* base) {
  PathBuffer folder{};
  if (base != nullptr && *base != 0) {
    const std::u16string_view given(base);
    if (given.size() < folder.size()) given.copy(folder.data(), given.size());
  } else {
    GetModulePath(folder.data());
  }
  return folder;
}

// A language folder named in Kiv.ini has to stay a sub-folder of the program folder.
bool IsPlainName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(u"\\/:*?\"<>|") == std::u16string_view::npos;
}

std::u16string ReadProfile(const char16_t* section, const char16_t* key, const char16_t* defaultText,
                           win::DWORD capacity, const char16_t* file) {
  std::u16string value(capacity, u'\0');
  const win::DWORD length = win::GetPrivateProfileString(section, key, defaultText, value.data(), capacity, file);
  value.resize(length);
  return value;
}

std::u16string ReplaceWrittenLineBreaks(std::u16string text) {
  constexpr std::u16string_view kWritten = u"\\r\\n";
  for (std::size_t pos = text.find(kWritten); pos != std::u16string::npos; pos = text.find(kWritten, pos + 2)) {
    text.replace(pos, kWritten.size(), u"\r\n");
  }
  return text;
}

std::u16string LanguageFolderName(const char16_t* base) {
  PathBuffer folder = BaseFolder(base);
  PathBuffer settings = folder;
  AddPath(settings.data(), u"%s", u"Kiv.ini");
  if (folder[0] == 0 || settings[0] == 0) return std::u16string(kDefaultLanguage);

  std::u16string language = ReadProfile(u"SYSTEM", u"LANGPATH", u"AUTO", win::MAX_PATH, settings.data());
  if (language == u"AUTO") {
    const std::u16string key = kiv::text::Format(u"0x%04x", static_cast<unsigned>(kiv::machine::Current().langId));
    language = ReadProfile(u"LANGPATH", key.c_str(), kDefaultLanguage.data(), win::MAX_PATH, settings.data());
  }
  if (!IsPlainName(language)) return std::u16string(kDefaultLanguage);
  AddPath(folder.data(), u"%s", language.c_str());
  if (folder[0] == 0 || !detail::Exists(folder.data())) return std::u16string(kDefaultLanguage);
  return language;
}

int CopyTree(const char16_t* source, const char16_t* destination) {
  if (source == nullptr || source[0] == 0 || destination == nullptr || destination[0] == 0) return 0;
  win::WIN32_FIND_DATA entry;
  detail::FindHandle find(detail::InFolder(source, u"*"), entry);
  if (!find.Valid()) return 0;
  logged::CreateDirectory(destination, nullptr);
  do {
    const std::u16string name(entry.cFileName);
    // Links are passed over: a copy never reaches through one.
    if (detail::IsDotEntry(name) || (entry.dwFileAttributes & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
    const std::u16string from = detail::InFolder(source, name.c_str());
    const std::u16string to = detail::InFolder(destination, name.c_str());
    if (from.empty() || to.empty()) return 0;
    if ((entry.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if (KivCmnPC_CopyFolder(from.c_str(), to.c_str()) == 0) return 0;
    } else {
      if (detail::Exists(to)) detail::ClearReadOnly(to);
      if (logged::CopyFile(from.c_str(), to.c_str(), win::FALSE) == 0) return 0;
    }
  } while (find.Next(entry));
  return 1;
}

void DeleteTree(const char16_t* folder, const char16_t* pattern) {
  if (pattern == nullptr) return;
  detail::ForEachEntry(folder, pattern, [&](const std::u16string& name, win::DWORD attributes) {
    if (detail::IsDotEntry(name)) return true;
    const std::u16string path = detail::InFolder(folder, name.c_str());
    if (path.empty()) return true;
    if ((attributes & win::FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      logged::DeleteFile(path.c_str());  // the link itself, never what it points to
    } else if ((attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) {
      KivCmnPC_DeleteFolder(path.c_str(), pattern);
      detail::ClearReadOnly(path);
      logged::RemoveDirectory(path.c_str());
    } else {
      detail::ClearReadOnly(path);
      logged::DeleteFile(path.c_str());
    }
    return true;
  });
}

}  // namespace

std::u16string KivCmnPC_GetLangPath(const char16_t* base) {
  KIV_TRACE_START_IN(kLanguageTraceSource, nullptr, u"KivCmnPC_GetLangPath", u"%s", base != nullptr ? base : u"(null)");
  std::u16string language = LanguageFolderName(base);
  KIV_TRACE_END_IN(kLanguageTraceSource, u"%s", language.c_str());
  return language;
}

std::u16string KivCmnPC_GetLangMsgW(std::int32_t number, const char16_t* file, const char16_t* base) {
  PathBuffer path = BaseFolder(base);
  AddPath(path.data(), u"%s", KivCmnPC_GetLangPath(base).c_str());
  AddPath(path.data(), u"%s", file != nullptr ? file : u"");

  const std::u16string fallback =
      path[0] != 0 && detail::Exists(path.data())
          ? kiv::text::Format(u"%s[%d]", u"Message Not Found", number)
          : kiv::text::Format(u"%s[%d]\r\n%s", u"Message File Not Found", number, path.data());
  if (path[0] == 0) return fallback;
  const std::u16string key = kiv::text::Format(u"%d", number);
  return ReadProfile(u"MESSAGE", key.c_str(), fallback.c_str(), kMessageCapacity, path.data());
}

std::u16string KivCmnPC_GetLangMsgA(std::int32_t number, const char* file, const char* base) {
  const std::u16string wideFile = file != nullptr ? kiv::codepage::AnsiToUtf16(file) : std::u16string();
  const std::u16string wideBase = base != nullptr ? kiv::codepage::AnsiToUtf16(base) : std::u16string();
  return KivCmnPC_GetLangMsgW(number, file != nullptr ? wideFile.c_str() : nullptr,
                              base != nullptr ? wideBase.c_str() : nullptr);
}

std::u16string KivCmnPC_GetAppManLangMsg(std::int32_t number) {
  return ReplaceWrittenLineBreaks(KivCmnPC_GetLangMsgW(number, u"KivMsgAM.ini", nullptr));
}

std::u16string KivCmnPC_GetVuvuDuzLangMsg(std::int32_t number) {
  return ReplaceWrittenLineBreaks(KivCmnPC_GetLangMsgW(number, u"KivMsgDM.ini", nullptr));
}

int KivCmnPC_CopyFolder(const char16_t* source, const char16_t* destination) {
  KIV_TRACE_START_IN(kLanguageTraceSource, nullptr, u"KivCmnPC_CopyFolder", u"%s, %s", source, destination);
  const int result = CopyTree(source, destination);
  KIV_TRACE_END_IN(kLanguageTraceSource, u"%d", result);
  return result;
}

int KivCmnPC_DeleteFolder(const char16_t* folder, const char16_t* pattern) {
  KIV_TRACE_START_IN(kLanguageTraceSource, nullptr, u"KivCmnPC_DeleteFolder", u"%s, %s", folder, pattern);
  DeleteTree(folder, pattern);
  KIV_TRACE_END_IN(kLanguageTraceSource, u"%d", 1);
  return 1;
}

}  // namespace kiv::cmn

#endif
