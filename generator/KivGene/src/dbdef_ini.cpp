#include "kivgene/dbdef_ini.h"

#include "kivgene/app_ini_writer.h"
#include "kivgene/app_sheet.h"
#include "kivgene/exit_codes.h"
#include "kivgene/output_file.h"
#include "kivgene/paths.h"
#include "kivgene/run_state.h"
#include "kivgene/trace.h"
#include "platform/files/files.h"
#include "platform/codepage/format.h"

namespace kiv::gene {
namespace {

std::u16string JoinWidths(const std::vector<std::uint16_t>& widths, std::int32_t fieldCount) {
  std::u16string list;
  for (std::int32_t n = 1; n <= fieldCount; ++n) {
    if (n > 1) list += u',';
    list += kiv::text::Format(u"%u", static_cast<unsigned>(n < static_cast<std::int32_t>(widths.size()) ? widths[n] : 0));
  }
  return list;
}

struct ExtraField {
  std::u16string name;
  std::u16string size;
};

void Table(AppIniText& text, const CKivSheet& sheet, std::u16string_view type, const ExtraField& extra) {
  std::u16string fields;
  for (std::int32_t n = 1; n <= sheet.fieldCount; ++n) {
    if (n > 1) fields += u',';
    fields += sheet.GetCellText(n, 1);
  }
  std::u16string widths = JoinWidths(sheet.widths, sheet.fieldCount);
  std::u16string displayWidths = JoinWidths(sheet.displayWidths, sheet.fieldCount);
  if (!extra.name.empty()) fields += u"," + extra.name;
  if (!extra.size.empty()) {
    widths += u"," + extra.size;
    displayWidths += u"," + extra.size;
  }
  text.Header(sheet.UnmarkedName());
  text.Key(u"FIELD", fields);
  text.Key(u"FIELDLEN", widths);
  text.Key(u"FIELDLENA", displayWidths);
  text.Key(u"TYPE", type);
  text.EmptyLine();
}

}  // namespace

std::int32_t KivGene_OutDBDefIni() {
  KIVGENE_TRACE_START(nullptr, u"KivGene_OutDBDefIni", u"");
  const RunState& run = CurrentRun();
  const ExtraField extra{KivGene_GetAddFieldName(), KivGene_GetAddFieldSize()};
  AppIniText text;
  for (const auto& sheet : run.sheets) {
    if (sheet->IsExecSheet() || sheet->IsSubMenuMark()) continue;
    Table(text, *sheet, u"LINEAR", extra);
  }
  for (const auto& sheet : run.masterSheets) {
    if (sheet->used != 0) Table(text, *sheet, u"BINARY", {});
  }
  const std::u16string folder = MakeAppIniFolder();
  const std::int32_t result =
      WriteIniText(JoinPath(folder, {u"_DBDef.ini"}), text, kDBDefCreate, kDBDefWrite);
  KIVGENE_TRACE_END(u"%d", result);
  return result;
}

}  // namespace kiv::gene
