#include "settings.h"

#include <fstream>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/text/text.h"

namespace kiv::calltrace {

std::int32_t SourceNameHash(std::u16string_view name) {
  std::uint32_t h = 0;  // unsigned arithmetic gives the wrap-around of the signed original
  for (char16_t c : name) h = h * 37u + c;
  auto s = static_cast<std::int32_t>(h);
  return s == INT32_MIN ? s : (s < 0 ? -s : s);
}

void HashList::Add(std::int32_t hash) {
  if (count_ < kCapacity) hashes_[count_++] = hash;
}

bool HashList::Contains(std::int32_t hash) const {
  for (std::size_t i = 0; i < count_; ++i)
    if (hashes_[i] == hash) return true;
  return false;
}

namespace {

enum class Section { None, Output, NoOutput, Settings };

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Leading-digits rule of atoi: optional sign, digits, anything after ignored.
int LeadingInt(std::string_view s) { return kiv::text::ParseLong(kiv::codepage::AnsiToUtf16(s)); }

}  // namespace

Settings ReadSettings(const std::filesystem::path& file) {
  Settings settings;
  std::ifstream in(file, std::ios::binary);
  if (!in) return settings;

  constexpr std::size_t kLineLimit = 1023;
  Section section = Section::None;
  std::string raw;
  while (std::getline(in, raw, '\n')) {
    std::string_view line(raw);
    if (line.size() > kLineLimit) line = line.substr(0, kLineLimit);
    if (auto cut = line.find_first_of("\r\n"); cut != std::string_view::npos) line = line.substr(0, cut);
    if (line.empty()) continue;

    if (line == "[OUTPUT]") { section = Section::Output; continue; }
    if (line == "[NOOUTPUT]") { section = Section::NoOutput; continue; }
    if (line == "[SETTINGS]") { section = Section::Settings; continue; }
    if (StartsWith(line, ";") || StartsWith(line, "//")) continue;

    switch (section) {
      case Section::None:
        break;
      case Section::Output:
      case Section::NoOutput: {
        std::u16string name = kiv::codepage::AnsiToUtf16(line);
        (section == Section::Output ? settings.traced : settings.untraced).Add(SourceNameHash(name));
        break;
      }
      case Section::Settings:
        if (StartsWith(line, "FLUSH_MODE=")) {
          auto value = line.substr(11);
          settings.flushMode = value.empty() ? u'\0' : static_cast<unsigned char>(value[0]);
        } else if (StartsWith(line, "LOGOUT=")) {
          settings.logout = LeadingInt(line.substr(7));
        } else if (StartsWith(line, "THREADID_MODE=")) {
          settings.threadIdInFileName = LeadingInt(line.substr(14)) != 0;
        }
        break;
    }
  }
  return settings;
}

}  // namespace kiv::calltrace
