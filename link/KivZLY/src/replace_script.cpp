#include "kivzly/replace_script.h"

#include <fstream>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/machine/hostpath.h"

namespace kiv::kivzly {
namespace {

void ReplaceAll(std::u16string& line, std::u16string_view macro, std::u16string_view value) {
  for (std::size_t at = line.find(macro); at != std::u16string::npos; at = line.find(macro, at + value.size())) {
    line.replace(at, macro.size(), value);
  }
}

bool AnyFileMatches(const std::u16string& pattern) {
  win::WIN32_FIND_DATA data;
  const win::HANDLE find = win::FindFirstFile(pattern.c_str(), &data);
  if (find == win::INVALID_HANDLE_VALUE) return false;
  win::FindClose(find);
  return true;
}

// A send line whose quoted source names a platform-specific file falls back to the generic
// name when the PC has no such file; every other line gets the value.
void ReplacePlatformMacro(std::u16string& line, std::u16string_view macro, const std::u16string& value) {
  if (line.find(macro) == std::u16string::npos) return;
  std::u16string copy = line;
  ReplaceAll(copy, macro, value);
  if (!line.starts_with(u"/SO")) {
    line = copy;
    return;
  }
  const std::size_t open = copy.find(u'"');
  const std::size_t close = open == std::u16string::npos ? open : copy.find(u'"', open + 1);
  if (close == std::u16string::npos || AnyFileMatches(copy.substr(open + 1, close - open - 1))) {
    line = copy;
    return;
  }
  ReplaceAll(line, macro, u"");
}

}  // namespace

std::u16string ReplaceMacros(std::u16string line, const ScriptMacros& m) {
  const std::pair<std::u16string_view, const std::u16string*> plain[] = {
      {u"%CD%", &m.programFolder}, {u"%MODEL%", &m.model},       {u"%LANGID%", &m.langId},
      {u"%USERLANGID%", &m.userLangId}, {u"%LCID%", &m.lcid},     {u"%USERLCID%", &m.userLcid},
      {u"%OSLANGID%", &m.osLangId}, {u"%LANGPATH%", &m.langPath}, {u"%OSLANG%", &m.osLang},
      {u"%EDITION%", &m.edition}};
  for (const auto& [macro, value] : plain) ReplaceAll(line, macro, *value);
  ReplacePlatformMacro(line, u"%PLATFORMTYPE%", m.platformType);
  ReplacePlatformMacro(line, u"%_PLATFORMTYPE%", m.platformType.empty() ? std::u16string() : u"_" + m.platformType);
  return line;
}

int ReplaceScript(const std::u16string& source, const std::u16string& target, const ScriptMacros& macros) {
  const auto sourceHost = kiv::machine::ToHostPath(source);
  const auto targetHost = kiv::machine::ToHostPath(target);
  if (!sourceHost || !targetHost) return 1;
  std::ifstream in(*sourceHost, std::ios::binary);
  if (!in) return 1;
  const win::DWORD attributes = win::GetFileAttributes(target.c_str());
  if (attributes != win::INVALID_FILE_ATTRIBUTES) {
    win::SetFileAttributes(target.c_str(), attributes & ~win::FILE_ATTRIBUTE_READONLY);
  }
  std::ofstream out(*targetHost, std::ios::binary | std::ios::trunc);
  if (!out) return 1;
  std::string bytes;
  while (std::getline(in, bytes)) {
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    // Lines are edited as wide text and written back in the code page.
    std::u16string line = kiv::codepage::AnsiToUtf16(bytes);
    if (!line.empty()) {
      line = ReplaceMacros(std::move(line), macros);
      const std::u16string canonical = kiv::path::Canonicalize(line);
      // A line whose canonical form would not fit the system's path buffer stays as it is.
      if (canonical.size() < win::MAX_PATH) line = canonical;
    }
    out << kiv::codepage::Utf16ToAnsi(line) << "\r\n";
  }
  out.close();
  return out ? 0 : 1;
}

}  // namespace kiv::kivzly
