#include "field_defs.h"

#include <array>

#include "common/profile_reader.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"

namespace kivprt {
namespace {

constexpr int kValueSize = 1025;  // values up to 1024 characters

std::u16string Read(const char16_t* section, const char16_t* key, const char16_t* path) {
  std::array<char16_t, kValueSize> value{};
  kiv::cmn::GetPrivateProfileString(section, key, value.data(), kValueSize, u"", path);
  return value.data();
}

}  // namespace

FieldDefs ReadFieldDefs(const char16_t* path) {
  FieldDefs defs;
  for (int n = 1; n <= 99; ++n) {
    const std::u16string entry = Read(u"prt", kiv::text::Format(u"%02d", n).c_str(), path);
    if (entry.empty()) break;
    const std::u16string section = entry.substr(0, entry.find(u','));
    const std::u16string name = Read(section.c_str(), u"_name", path);
    if (name.empty()) continue;
    PrintFieldDef def;
    const std::u16string align = Read(section.c_str(), u"align", path);
    def.align = align.empty() ? u'\0' : align[0];
    def.lenb = static_cast<std::uint16_t>(kiv::text::ParseLong(Read(section.c_str(), u"lenb", path)));
    def.addlen = static_cast<std::uint8_t>(kiv::text::ParseLong(Read(section.c_str(), u"addlen", path)));
    def.format = Read(section.c_str(), u"format", path);
    def.startText = Read(section.c_str(), u"start_text", path);
    def.endText = Read(section.c_str(), u"end_text", path);
    defs.insert_or_assign(name, std::move(def));
  }
  return defs;
}

}  // namespace kivprt
