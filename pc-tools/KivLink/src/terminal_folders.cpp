#include "kivlink/terminal_folders.h"

#include <array>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/machine/hostpath.h"
#include "platform/profile/profile.h"

namespace kiv::link {
namespace {

std::u16string ReadText(const std::u16string& ini, const char16_t* key) {
  std::array<char16_t, 1024> value{};
  win::GetPrivateProfileString(u"PC", key, u"", value.data(), static_cast<win::DWORD>(value.size()), ini.c_str());
  return value.data();
}

// The words of a script line: quoted names whole, others up to a blank.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      words.push_back(line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
      i = end == std::string::npos ? line.size() : end + 1;
    } else {
      const std::size_t end = line.find_first_of(" \t", i);
      words.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
      i = end == std::string::npos ? line.size() : end;
    }
  }
  return words;
}

// The PC folders a transfer script names: the folder part of every word with a drive.
void AddScriptFolders(const std::u16string& script, std::set<std::u16string>& folders) {
  const auto host = kiv::machine::Resolve(script);
  if (!host) return;
  std::ifstream in(host->path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    for (const std::string& word : Words(text.substr(begin, end - begin))) {
      const std::u16string name = kiv::codepage::AnsiToUtf16(word);
      const bool drive = name.size() > 2 && name[1] == u':' && (name[2] == u'\\' || name[2] == u'/');
      const std::size_t last = name.find_last_of(u"\\/");
      if (drive && last != std::u16string::npos && last > 2) folders.insert(name.substr(0, last));
    }
    begin = end + 1;
  }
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
  std::set<std::u16string> folders;
  // Without an upload folder uploads have nowhere to go: the program folder is not one.
  if (const std::u16string source = ReadText(ini, u"SRC_PATH"); !source.empty()) {
    folders.insert(InProgramFolder(programFolder, source));
  }
  for (std::u16string_view rest = ReadText(ini, u"TERMINAL_ROOT"); !rest.empty();) {
    const std::size_t semicolon = rest.find(u';');
    std::u16string_view folder = rest.substr(0, semicolon);
    while (!folder.empty() && folder.front() == u' ') folder.remove_prefix(1);
    while (!folder.empty() && folder.back() == u' ') folder.remove_suffix(1);
    if (!folder.empty()) folders.insert(InProgramFolder(programFolder, std::u16string(folder)));
    rest = semicolon == std::u16string_view::npos ? std::u16string_view{} : rest.substr(semicolon + 1);
  }
  win::WIN32_FIND_DATA found{};
  const std::u16string pattern = kiv::path::Combine(programFolder, u"*.scr");
  const win::HANDLE find = win::FindFirstFile(pattern.c_str(), &found);
  if (find != win::INVALID_HANDLE_VALUE) {
    do {
      // Working copies ("~CMD.scr") name what their sources name.
      if (found.cFileName[0] != u'~') AddScriptFolders(kiv::path::Combine(programFolder, found.cFileName), folders);
    } while (win::FindNextFile(find, &found));
    win::FindClose(find);
  }
  TerminalFolders result;
  for (const std::u16string& folder : folders) {
    if (folder.empty()) continue;
    if (!result.roots.empty()) result.roots += ';';
    result.roots += kiv::codepage::Utf16ToAnsi(folder);
  }
  // The library refuses every path when no root is given: an empty list means its work folder.
  if (result.roots.empty()) result.roots.push_back(';');
  result.keepOut = kiv::codepage::Utf16ToAnsi(programFolder);
  return result;
}

}  // namespace kiv::link
