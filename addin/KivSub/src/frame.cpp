// The frame: library paths, messages, INI and path helpers, the recently-used list, the
// folder comparison, the recycle-bin delete and the version listing.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "calltrace/stacklog_wrappers.h"
#include "common/lang.h"
#include "common/product_version.h"
#include "kivsub/kivsub.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/files/shell_fileop.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/windows/msgbox.h"
#include "state.h"
#include "trace.h"

using namespace kiv::kivsub;

namespace {

constexpr std::size_t kPathBuffer = 520;  // the path helpers' buffer, terminator included
constexpr win::WORD kLangJapanese = 0x0411;

// A path helper's input copied into its buffer; nothing when it would not fit.
std::optional<std::array<char16_t, kPathBuffer>> PathBuffer(std::u16string_view path) {
  if (path.size() >= kPathBuffer) return std::nullopt;
  std::array<char16_t, kPathBuffer> buffer{};
  path.copy(buffer.data(), path.size());
  return buffer;
}

}  // namespace

extern "C" {

int32_t KivSub_SetLibPath(const char16_t* root, const char16_t* system) {
  if (Arg(root).empty() || Arg(system).empty()) return kNoLibPath;
  LibraryState& s = State();
  s.root = root;
  s.system = system;
  for (const char16_t* folder : {u"SPEC", u"DATA"})
    if (auto path = JoinPath(s.root, {folder})) win::CreateDirectory(path->c_str(), nullptr);
  const bool japanese = kiv::machine::Current().langId == kLangJapanese;
  s.maskFormatName = japanese ? u"ツールバーのボタン マスク" : u"Toolbar Button Mask";
  s.faceFormatName = japanese ? u"ツールバーのボタン イメージ" : u"Toolbar Button Face";
  return 0;
}

KivSubText KivSub_GetLangPath(void) {
  KIVSUB_TRACE_START(kSourceKivSub, u"KivSub_GetLangPath", u"");
  const std::u16string language = State().Ready() ? AppLanguage() : u"";
  KIVSUB_TRACE_END(kSourceKivSub, u"%s", language.c_str());
  return MakeText(language);
}

KivSubText KivSub_GetMsg(int32_t number) {
  KIVSUB_TRACE_START(kSourceKivSub, u"KivSub_GetMsg", u"%d", number);
  // Before SetLibPath the folder is APPMAN of the current folder, as every path built from the
  // empty system folder is: the add-in then sees which file was looked for.
  std::u16string text;
  if (auto appman = JoinPath(State().system, {u"APPMAN"}))
    text = WithLineBreaks(kiv::cmn::KivCmnPC_GetLangMsgW(number, u"KivMsgAM.ini", appman->c_str()));
  KIVSUB_TRACE_END(kSourceKivSub, u"%s", text.c_str());
  return MakeText(text);
}

KivSubText KivSub_GetLangString(const char16_t* section, const char16_t* key, const char16_t* defaultText) {
  KIVSUB_TRACE_START(kSourceKivSub, u"KivSub_GetLangString", u"%s, %s, %s", Arg(section).data(), Arg(key).data(),
                     Arg(defaultText).data());
  std::u16string value;
  if (auto file = AppSheetPath()) {
    value.assign(1024, u'\0');
    value.resize(GetPrivateProfileString_Log(section, key, defaultText, value.data(), 1024, file->c_str()));
  }
  KIVSUB_TRACE_END(kSourceKivSub, u"%s", value.c_str());
  return MakeText(value);
}

KivSubText KivSub_ReadIniString(const char16_t* section, const char16_t* key, const char16_t* defaultText,
                                const char16_t* file) {
  KIVSUB_TRACE_START(kSourcePath, u"KivSub_ReadIniString", u"%s, %s, %s, %s", Arg(section).data(), Arg(key).data(),
                     Arg(defaultText).data(), Arg(file).data());
  std::u16string value(4096, u'\0');
  value.resize(GetPrivateProfileString_Log(section, key, defaultText, value.data(), 4096, file));
  value = WithLineBreaks(std::move(value));
  KIVSUB_TRACE_END(kSourcePath, u"%s", value.c_str());
  return MakeText(value);
}

KivSubText KivSub_PathAppend(const char16_t* path, const char16_t* more) {
  KIVSUB_TRACE_START(kSourcePath, u"KivSub_PathAppend", u"%s, %s", Arg(path).data(), Arg(more).data());
  auto buffer = PathBuffer(Arg(path));
  std::u16string result;
  // A joined path that would not fit the buffer is refused whole, never cut.
  if (buffer && Arg(path).size() + Arg(more).size() + 1 < kPathBuffer) {
    PathAppend_Log(buffer->data(), Arg(more).data());
    result = buffer->data();
  }
  KIVSUB_TRACE_END(kSourcePath, u"%s", result.c_str());
  return MakeText(result);
}

KivSubText KivSub_PathRemoveExtension(const char16_t* path) {
  KIVSUB_TRACE_START(kSourcePath, u"KivSub_PathRemoveExtension", u"%s", Arg(path).data());
  auto buffer = PathBuffer(Arg(path));
  std::u16string result;
  if (buffer) {
    PathRemoveExtension_Log(buffer->data());
    result = buffer->data();
  }
  KIVSUB_TRACE_END(kSourcePath, u"%s", result.c_str());
  return MakeText(result);
}

int32_t KivSub_UpdateRecent(const char16_t* file, const char16_t* section, const char16_t* entry, int32_t mode) {
  KIVSUB_TRACE_START(kSourcePath, u"KivSub_UpdateRecent", u"%s, %s, %s, %d", Arg(file).data(), Arg(section).data(),
                     Arg(entry).data(), mode);
  constexpr int kEntries = 16;
  const std::u16string_view added = Arg(entry);
  std::vector<std::u16string> list;
  if (mode != 1) list.emplace_back(added);
  std::array<char16_t, 3> key{};
  for (int i = 1; i <= kEntries; ++i) {
    key = {static_cast<char16_t>(u'0' + i / 10), static_cast<char16_t>(u'0' + i % 10), 0};
    std::u16string value(520, u'\0');
    value.resize(win::GetPrivateProfileString(section, key.data(), u"", value.data(), 520, file));
    if (value == added || std::find(list.begin(), list.end(), value) != list.end()) continue;
    list.push_back(std::move(value));
  }
  for (int i = 1; i <= kEntries; ++i) {
    key = {static_cast<char16_t>(u'0' + i / 10), static_cast<char16_t>(u'0' + i % 10), 0};
    const std::u16string& value = static_cast<std::size_t>(i) <= list.size() ? list[i - 1] : std::u16string();
    WritePrivateProfileString_Log(section, key.data(), value.c_str(), file);
  }
  KIVSUB_TRACE_END(kSourcePath, u"%d", 0);
  return 0;
}

int32_t KivSub_CompareDir(const char16_t* path, const char16_t* folder) {
  KIVSUB_TRACE_START(kSourceKivSub, u"KivSub_CompareDir", u"%s, %s", Arg(path).data(), Arg(folder).data());
  std::u16string parent(Arg(path));
  kiv::path::RemoveFileSpec(parent);
  std::u16string other(Arg(folder));
  kiv::path::AddBackslash(parent);
  kiv::path::AddBackslash(other);
  const bool same = kiv::text::EqualsNoCase(parent, other);
  KIVSUB_TRACE_END(kSourceKivSub, u"%s", same ? u"TRUE" : u"FALSE");
  return same ? 1 : 0;
}

int32_t KivSub_MoveTrash(const char16_t* file) {
  constexpr int32_t kMissing = kTrashFileMissing;
  constexpr int32_t kFailed = kTrashFailed;
  const std::u16string_view name = Arg(file);
  // The shell takes a double-terminated list in a MAX_PATH buffer: a longer name is refused.
  if (name.empty() || name.size() + 2 > win::MAX_PATH || win::GetFileAttributes(file) == win::INVALID_FILE_ATTRIBUTES)
    return kMissing;
  std::u16string list(name);
  list.push_back(0);
  win::SHFILEOPSTRUCTW operation;
  operation.wFunc = win::FO_DELETE;
  operation.pFrom = list.c_str();
  operation.fFlags = win::FOF_ALLOWUNDO | win::FOF_NOCONFIRMATION | win::FOF_SILENT;
  return win::SHFileOperation(&operation) == 0 ? 0 : kFailed;
}

KivSubText KivSub_GetVersion(const char16_t* folder, const char16_t* pattern) {
  KIVSUB_TRACE_START(kSourceGetVersion, u"KivSub_GetVersion", u"%s, %s", Arg(folder).data(), Arg(pattern).data());
  std::u16string lines;
  auto search = JoinPath(Arg(folder), {Arg(pattern)});
  win::WIN32_FIND_DATA found;
  win::HANDLE find = search ? FindFirstFile_Log(search->c_str(), &found) : win::INVALID_HANDLE_VALUE;
  if (find != win::INVALID_HANDLE_VALUE) {
    do {
      if (found.cFileName[0] == u'.') continue;
      auto file = JoinPath(Arg(folder), {found.cFileName});
      if (!file) continue;
      std::array<char16_t, kiv::cmn::kProductVersionCapacity> version{};
      kiv::cmn::Kiv_GetProductVersion(file->c_str(), version.data());
      if (!lines.empty()) lines += u"\r\n";
      lines += version.data();
      lines += u'\t';
      lines += found.cFileName;
    } while (FindNextFile_Log(find, &found));
    FindClose_Log(find);
  }
  KIVSUB_TRACE_END(kSourceGetVersion, u"%s", lines.c_str());
  return MakeText(lines);
}

int32_t KivSub_Query(void) { return -1; }

}  // extern "C"
