#include "kivlink/terminal_folders.h"

#include <array>
#include <fstream>
#include <iterator>
#include <set>

#include "kivlink/link_scripts.h"
#include "kivzlynk/script_folders.h"
#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/machine/hostpath.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"

namespace kiv::link {
namespace {

std::u16string ReadText(const std::u16string& ini, const char16_t* key) {
  std::array<char16_t, 1024> value{};
  win::GetPrivateProfileString(u"PC", key, u"", value.data(), static_cast<win::DWORD>(value.size()), ini.c_str());
  return value.data();
}

// Folders compared as the file system compares names: one entry for C:\Data and c:\data\.
struct NoCaseLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    return kiv::text::CompareNoCase(a, b) < 0;
  }
};
using FolderSet = std::set<std::u16string, NoCaseLess>;

// The folder in its full form (no "." or "..", no last separator), so that one folder is
// listed once however the settings and scripts write it.
void Add(FolderSet& folders, const std::u16string& folder) {
  auto full = kiv::machine::FullWindowsPath(folder);
  if (!full || full->empty()) return;
  if (full->size() > 3 && full->back() == u'\\') full->pop_back();
  folders.insert(std::move(*full));
}

// A script as the link program runs it: read whole, its "%CD%" made the program folder.
std::string PreparedScript(const std::u16string& script, const std::u16string& programFolder) {
  const auto host = kiv::machine::Resolve(script);
  if (!host) return {};
  std::ifstream in(host->path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return PrepareWorkingScript(text, kiv::codepage::Utf16ToAnsi(programFolder));
}

std::string Joined(const FolderSet& folders) {
  std::string list;
  for (const std::u16string& folder : folders) {
    if (!list.empty()) list += ';';
    list += kiv::codepage::Utf16ToAnsi(folder);
  }
  return list;
}

}  // namespace

std::u16string InProgramFolder(const std::u16string& programFolder, const std::u16string& name) {
  if (name.empty()) return programFolder;
  std::array<char16_t, win::MAX_PATH> joined{};
  if (win::PathCombine(joined.data(), programFolder.c_str(), name.c_str()) == nullptr) return {};
  return joined.data();
}

TerminalFolders ReadTerminalFolders(const std::u16string& programFolder) {
  const std::u16string ini = kiv::path::Combine(programFolder, u"KivLink.ini");
  FolderSet writable;
  FolderSet readable;
  // Without an upload folder uploads have nowhere to go: the program folder is not one.
  if (const std::u16string source = ReadText(ini, u"SRC_PATH"); !source.empty()) {
    Add(writable, InProgramFolder(programFolder, source));
  }
  // The list is kept whole while its folders are cut out of it.
  const std::u16string roots = ReadText(ini, u"TERMINAL_ROOT");
  for (std::u16string_view rest = roots; !rest.empty();) {
    const std::size_t semicolon = rest.find(u';');
    std::u16string_view folder = rest.substr(0, semicolon);
    while (!folder.empty() && folder.front() == u' ') folder.remove_prefix(1);
    while (!folder.empty() && folder.back() == u' ') folder.remove_suffix(1);
    if (!folder.empty()) Add(writable, InProgramFolder(programFolder, std::u16string(folder)));
    rest = semicolon == std::u16string_view::npos ? std::u16string_view{} : rest.substr(semicolon + 1);
  }
  win::WIN32_FIND_DATA found{};
  const std::u16string pattern = kiv::path::Combine(programFolder, u"*.scr");
  const win::HANDLE find = win::FindFirstFile(pattern.c_str(), &found);
  if (find != win::INVALID_HANDLE_VALUE) {
    do {
      // Working copies ("~CMD.scr") name what their sources name.
      if (found.cFileName[0] == u'~') continue;
      const auto folders =
          kiv::zly::FoldersOfScript(PreparedScript(kiv::path::Combine(programFolder, found.cFileName), programFolder));
      for (const std::string& folder : folders.written) Add(writable, kiv::codepage::AnsiToUtf16(folder));
      for (const std::string& folder : folders.read) Add(readable, kiv::codepage::AnsiToUtf16(folder));
    } while (win::FindNextFile(find, &found));
    win::FindClose(find);
  }
  for (const std::u16string& folder : writable) readable.erase(folder);
  TerminalFolders result;
  result.writable = Joined(writable);
  // An empty list would give the terminal the library's work folder (the program folder): ';'
  // names no folder at all.
  if (result.writable.empty()) result.writable.push_back(';');
  result.readable = Joined(readable);
  result.keepOut = kiv::codepage::Utf16ToAnsi(programFolder);
  return result;
}

}  // namespace kiv::link
