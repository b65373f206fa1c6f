#include "kivgene/services.h"

#include <algorithm>

#include "common/text_compare.h"
#include "kivgene/app_sheet.h"
#include "kivgene/control_man.h"
#include "kivgene/design_ini.h"
#include "kivgene/run_state.h"
#include "platform/codepage/format.h"

namespace kiv::gene {

std::u16string KivGene__GetDriver() {
  const std::u16string book = KivGene_GetDBBook();
  std::u16string driver = u"Driver=";
  driver += kiv::cmn::_tcsricmp(book.c_str(), u".xlsx") == 0 ? u"{Microsoft Excel Driver (*.xls, *.xlsx, *.xlsm, *.xlsb)}"
                                                             : u"{Microsoft Excel Driver (*.xls)}";
  driver += u";dbq=" + book + u";READONLY=FALSE;EXCLUSIVE=Yes;";
  return driver;
}

std::u16string KivGene_GetFieldSizeArray(const CKivGeneMan& model) {
  const CKivSheet* sheet = CurrentRun().sheets.FindSheet(model.applicationName);
  if (sheet == nullptr) return {};
  std::u16string list;
  for (int field = 1; field <= sheet->fieldCount; ++field) {
    if (field > 1) list += u',';
    list += kiv::text::Format(u"%d", sheet->widths[static_cast<std::size_t>(field)]);
  }
  list += u',' + KivGene_GetAddFieldSize();
  std::replace(list.begin(), list.end(), u',', u':');
  return list;
}

int KivGene_GetItemCount(const char16_t* text) {
  if (text == nullptr || CurrentRun().extraFieldSwitch == 0) return 0;
  const std::u16string_view items(text);
  return static_cast<int>(std::count(items.begin(), items.end(), u',')) + 1;
}

std::u16string KivGene_RGBToText(std::uint32_t colour) {
  return kiv::text::Format(u"%03d,%03d,%03d", static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                           static_cast<int>((colour >> 16) & 0xFF));
}

std::u16string VersionText(std::u16string_view productVersion) {
  std::u16string text;
  for (const char16_t c : productVersion) {
    if (c == u' ' || c == u'\t') continue;
    text += c == u',' ? u'.' : c;
  }
  const std::size_t lastDot = text.rfind(u'.');
  if (lastDot != std::u16string::npos) text.resize(lastDot);
  return text;
}

}  // namespace kiv::gene
