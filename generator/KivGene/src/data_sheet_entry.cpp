#include "kivgene/data_sheet_entry.h"

#include "kivgene/run_state.h"
#include "kivgene/services.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

std::u16string MarkText(int sheetMark) {
  if (sheetMark == 2) return u"\uFF03";
  if (sheetMark == 1) return u"#";
  return u"";
}

}  // namespace

std::optional<std::u16string> KivGene_DataSheetEntry(const CKivGeneMan& model) {
  if (kiv::text::CompareNoCase(model.outputMode, u"INI") == 0 || model.IsRecordsEntries() != 1) return std::nullopt;
  const RunState& run = CurrentRun();
  const std::u16string switchText = kiv::text::Format(u"%d", static_cast<int>(run.extraFieldSwitch));
  const std::u16string& name = model.applicationName;
  std::u16string entry;
  if (model.dataSheetFlag != 0) {
    entry = MarkText(model.sheetMark) + name + u"," + name + u"," + switchText;
  } else if (model.outputLogFlag != 0) {
    const std::u16string& target = model.outputSheet.empty() ? name : model.outputSheet;
    entry = run.sheets.GetSrcSheetName(target) + u"," + target + u"_LOG," + switchText;
  } else if (model.outputSheet.empty() && run.sheets.IsMakedMenu(name) != 0) {
    entry = name + u"," + name + u"," + switchText;
  } else {
    return std::nullopt;
  }
  return entry + u"," + KivGene_GetFieldSizeArray(model);
}

}  // namespace kiv::gene
