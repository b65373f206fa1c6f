#include "state.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "calltrace/stacklog.h"
#include "calltrace/stacklog_wrappers.h"
#include "common/lang.h"
#include "platform/files/pathstr.h"

namespace kiv::kivsub {
namespace {

constexpr std::size_t kMaxPath = win::MAX_PATH;

std::u16string ReadGeneSetting(const char16_t* section, const char16_t* key, const char16_t* defaultText,
                               win::DWORD size) {
  const LibraryState& s = State();
  auto file = JoinPath(s.system, {u"APPMAN", AppLanguage(), u"KivGene.ini"});
  if (!file) return defaultText;
  std::u16string value(size, u'\0');
  const win::DWORD n = GetPrivateProfileString_Log(section, key, defaultText, value.data(), size, file->c_str());
  value.resize(n);
  return value;
}

// The library object: the trace follows the marker folder when the library is loaded.
struct LibraryObject {
  LibraryObject() { g_bStacklog = kiv::calltrace::TraceSwitchFolderExists() ? 1 : 0; }
} g_libraryObject;

}  // namespace

LibraryState& State() {
  static LibraryState state;
  return state;
}

std::optional<std::u16string> JoinPath(std::u16string_view base, std::initializer_list<std::u16string_view> parts) {
  std::u16string path(base);
  for (std::u16string_view part : parts) {
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    path += part;
  }
  if (path.size() >= kMaxPath) return std::nullopt;
  return path;
}

std::u16string AppLanguage() {
  auto appman = JoinPath(State().system, {u"APPMAN"});
  return appman ? kiv::cmn::KivCmnPC_GetLangPath(appman->c_str()) : u"en";
}

std::u16string DeviceType() {
  std::u16string devices = ReadGeneSetting(u"GENE", u"DEVICE", u"9", 1024);
  return devices.substr(0, devices.find(u','));
}

std::u16string GeneratorLanguage() { return ReadGeneSetting(u"GENE", u"LANGPATH", u"en", 1024); }

std::u16string TerminalInstallFolder() { return ReadGeneSetting(u"PATH", u"CEINSTALL", u"", 260); }

std::optional<std::u16string> AppSheetPath() {
  const LibraryState& s = State();
  if (!s.Ready()) return std::nullopt;
  return JoinPath(s.system, {u"GENEMAN", DeviceType(), GeneratorLanguage(), u"APPINI", u"AppSheet.ini"});
}

std::u16string WithLineBreaks(std::u16string text) {
  for (std::size_t at = text.find(u"\\r\\n"); at != std::u16string::npos; at = text.find(u"\\r\\n", at + 2))
    text.replace(at, 4, u"\r\n");
  return text;
}

KivSubText MakeText(std::u16string_view text) {
  auto* data = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
  if (data == nullptr) return KivSubText{nullptr, 0};
  if (!text.empty()) std::memcpy(data, text.data(), text.size() * sizeof(char16_t));
  data[text.size()] = 0;
  return KivSubText{data, static_cast<std::int32_t>(text.size())};
}

}  // namespace kiv::kivsub
