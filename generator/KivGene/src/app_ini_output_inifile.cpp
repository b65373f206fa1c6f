/*
 * Builds the output that stores entries in an INI file. Column texts of the form "[section]key"
 * are split into two parallel lists, and the data list names the control behind each pair, so the
 * nth items of the three belong together.
 */
#include "kivgene/app_ini_output_inifile.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/codepage/format.h"

namespace kiv::gene {
namespace {

// The caller says whether the item is first, since testing for an empty list would drop the comma
// after an empty first item and shift the lists against each other.
void AppendItem(std::u16string& list, bool first, std::u16string_view item) {
  if (!first) list += u',';
  list += item;
}

}  // namespace

CKivGeneOutput IniFileOutput(const CKivGeneMan& model) {
  CKivGeneOutput output;
  output.realtime = u"0";
  output.mode = u"INI";
  output.fileName = model.outputSheet;
  output.request.command = u"INI";
  std::u16string& sections = output.request.arguments[0];
  std::u16string& keys = output.request.arguments[1];
  bool first = true;
  for (const auto& control : model.controls) {
    const std::u16string_view column = control->outputColumn;
    if (column.empty()) continue;
    // "[SYS]NAME" gives section SYS and key NAME. Without a "]" the whole text becomes the section
    // and the key stays empty.
    const std::size_t sectionEnd = std::min(column.find(u']'), column.size());
    std::u16string section(column.substr(0, sectionEnd));
    std::erase(section, u'[');
    std::u16string_view key = sectionEnd < column.size() ? column.substr(sectionEnd + 1) : std::u16string_view();
    key = key.substr(0, key.find(u']'));
    AppendItem(sections, first, section);
    AppendItem(keys, first, key);
    AppendItem(output.data, first, kiv::text::Format(u"$%d", control->controlId));
    first = false;
  }
  return output;
}

}  // namespace kiv::gene
