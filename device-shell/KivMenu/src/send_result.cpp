#include "kivmenu/send_result.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "common/profile_reader.h"
#include "kivapp/terminal_folders.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace kiv::menu {
namespace {

// A line is at most 1023 characters; one more is read to see a longer one, which is refused
// rather than used cut (a cut could name another file).
constexpr std::int32_t kLineMax = 1023;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() && StartsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Field index of a comma-split text, as the framework's sub-string extraction gives it.
std::u16string_view Field(std::u16string_view text, int index) {
  for (int i = 0; i < index; ++i) {
    const std::size_t comma = text.find(u',');
    if (comma == std::u16string_view::npos) return {};
    text.remove_prefix(comma + 1);
  }
  return text.substr(0, text.find(u','));
}

bool IsZeroCode(std::u16string_view code) {
  while (!code.empty() && code.front() == u' ') code.remove_prefix(1);
  while (!code.empty() && code.back() == u' ') code.remove_suffix(1);
  if (code.empty()) return false;
  for (char16_t c : code)
    if (c != u'0') return false;
  return true;
}

}  // namespace

bool IsUploadDataName(std::u16string_view name, std::u16string_view group, std::u16string_view term) {
  const std::u16string prefix = std::u16string(group) + u"_" + std::u16string(term) + u"_";
  if (name.empty() || name.front() == u'.') return false;
  if (name.find_first_of(u"\\/:*?\"<>|") != std::u16string_view::npos) return false;
  if (name.find(u"..") != std::u16string_view::npos) return false;
  if (!StartsWithNoCase(name, prefix) || !EndsWithNoCase(name, u".txt")) return false;
  return name.size() >= prefix.size() + 4;  // the prefix and ".txt" may not overlap
}

bool AcceptedResultLine(std::u16string_view value, std::u16string_view group, std::u16string_view term,
                        std::u16string& file) {
  if (value.size() > static_cast<std::size_t>(kLineMax)) return false;
  if (!IsZeroCode(Field(value, 0))) return false;
  std::u16string_view name = Field(value, 3);
  while (!name.empty() && name.front() == u' ') name.remove_prefix(1);
  while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
  if (!IsUploadDataName(name, group, term)) return false;
  file.assign(name);
  return true;
}

std::int32_t ReadSendResult(const std::u16string& resultFile, const std::u16string& htout, std::u16string_view group,
                            std::u16string_view term, const std::vector<std::u16string>& sent) {
  // The send program was asked for a result (" /T ") and ended well: without the PC's answer
  // nothing is known to have arrived.
  if (!kiv::app::FileExists(resultFile)) return kResultRefused;
  std::int32_t result = kResultAccepted;
  std::vector<std::u16string> accepted;
  std::array<char16_t, kLineMax + 2> value{};
  for (int k = 1;; ++k) {
    char key[16];
    std::snprintf(key, sizeof key, "%02d", k);
    const std::u16string keyText = kiv::text::Utf8ToUtf16(key);
    kiv::cmn::GetPrivateProfileString(u"RESULT", keyText.c_str(), value.data(), static_cast<std::int32_t>(value.size()),
                                      u"", resultFile.c_str());
    const std::u16string_view line(value.data());
    if (line.empty()) break;
    std::u16string file;
    if (!AcceptedResultLine(line, group, term, file)) {
      result = kResultRefused;
      continue;
    }
    const std::u16string data = htout + u"\\" + file;
    const std::u16string header = data.substr(0, data.size() - 4) + u".hdr";
    win::DeleteFile(data.c_str());
    win::DeleteFile(header.c_str());
    accepted.push_back(std::move(file));
  }
  for (const std::u16string& name : sent) {
    const auto taken = [&name](const std::u16string& file) { return kiv::text::EqualsNoCase(file, name); };
    if (std::none_of(accepted.begin(), accepted.end(), taken)) result = kResultRefused;
  }
  return result;
}

}  // namespace kiv::menu
