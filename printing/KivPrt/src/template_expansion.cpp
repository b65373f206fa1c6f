#include "template_expansion.h"

#include <array>
#include <fstream>
#include <string_view>

#include "platform/codepage/codepage.h"
#include "platform/codepage/format.h"
#include "platform/machine/hostpath.h"

namespace kivprt {
namespace {

// Every occurrence of #NAME# becomes the value's length in bytes of the system code page.
void ReplaceLengthMarkers(std::u16string& line, const QdPrtField* fields) {
  for (const QdPrtField* f = fields; f->name != nullptr; ++f) {
    const std::u16string marker = u"#" + std::u16string(f->name) + u"#";
    if (line.find(marker) == std::u16string::npos) continue;
    const std::size_t bytes = f->value == nullptr ? 0 : kiv::codepage::Utf16ToAnsi(f->value).size();
    const std::u16string length = kiv::text::Format(u"%04d", static_cast<int>(bytes));
    for (std::size_t at = line.find(marker); at != std::u16string::npos; at = line.find(marker, at + length.size()))
      line.replace(at, marker.size(), length);
  }
}

bool NamesStarredField(std::u16string_view data, const QdPrtField* fields) {
  std::u16string name;
  for (const char16_t c : data)
    if (c != u'&') name += c;
  for (const QdPrtField* f = fields; f->name != nullptr; ++f)
    if (name == f->name) return f->value != nullptr && f->value[0] == u'*';
  return false;
}

// The "*" start and stop characters around the data of the first Code 39 command.
void AddCode39Guards(std::u16string& line, const QdPrtField* fields) {
  struct Command {
    std::u16string_view text;
    std::size_t dataOffset;  // command, two digits of bar width, three of height
  };
  static constexpr std::array<Command, 3> kCommands{{{u"^B1", 8}, {u"^D1", 8}, {u"^BD1", 9}}};
  for (const Command& command : kCommands) {
    const std::size_t at = line.find(command.text);
    if (at == std::u16string::npos) continue;
    const std::size_t data = at + command.dataOffset;
    // A line cut short before its data has nothing to guard.
    if (data > line.size()) return;
    const bool guarded = line.ends_with(u'&') ? NamesStarredField(std::u16string_view(line).substr(data), fields)
                                              : line.ends_with(u'*');
    if (!guarded) {
      line.insert(data, 1, u'*');
      line += u'*';
    }
    return;
  }
}

void StripLeading(std::u16string& line, std::u16string_view characters) {
  line.erase(0, std::min(line.find_first_not_of(characters), line.size()));
}

}  // namespace

std::optional<std::string> ExpandLine(std::u16string line, const QdPrtField* fields) {
  if (line.starts_with(u"/*")) return std::nullopt;
  ReplaceLengthMarkers(line, fields);
  AddCode39Guards(line, fields);
  StripLeading(line, u"/ \t");
  StripLeading(line, u"/=");
  for (char16_t& c : line) {
    if (c == u'{') c = 0x02;
    else if (c == u'}') c = 0x03;
    else if (c == u'^') c = 0x1B;
  }
  return kiv::codepage::Utf16ToAnsi(line) + "\r\n";
}

bool ExpandTemplate(const QdPrtField* fields, const char16_t* templatePath, const char16_t* dataPath) {
  const auto source = kiv::machine::ToHostPath(templatePath);
  const auto target = kiv::machine::ToHostPath(dataPath);
  if (!source || !target) return false;
  std::ifstream in(*source, std::ios::binary);
  if (!in) return false;
  std::ofstream out(*target, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  std::string raw;
  while (std::getline(in, raw)) {
    if (raw.ends_with('\r')) raw.pop_back();
    if (const auto bytes = ExpandLine(kiv::codepage::AnsiToUtf16(raw), fields)) out << *bytes;
  }
  if (in.bad()) return false;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace kivprt
