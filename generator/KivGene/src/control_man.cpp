#include "kivgene/control_man.h"

#include "kivgene/exit_codes.h"
#include "kivgene/layout.h"
#include "kivgene/tokens.h"
#include "kivgene/trace.h"
#include "kivgene/trace_dump.h"
#include "platform/codepage/format.h"

namespace kiv::gene {

int CKivGeneMan::Create(CKivSheet& sheet) {
  KIVGENE_TRACE_START(this, u"CKivGeneMan::Create", u"sheet=%s", sheet.name.c_str());
  sheetMark = KivGene_GetSheetMark(sheet.name);
  applicationName = sheet.UnmarkedName();
  dataSheetFlag = sheetMark != 0 ? 1 : 0;

  // Program items and submenu markers are menu rows, not screens.
  const bool makesControls = !sheet.IsExecSheet() && !sheet.IsSubMenuMark();
  for (int column = 1; makesControls && column <= sheet.fieldCount; ++column) {
    auto owned = std::make_unique<CKivGene>();
    CKivGene& control = *owned;
    controls.push_back(std::move(owned));
    control.fieldName = sheet.GetCellText(column, 1);
    control.sample = sheet.GetCellText(column, 2);
    const auto c = static_cast<std::size_t>(column);
    control.alignment = std::u16string(1, static_cast<char16_t>(sheet.alignments[c]));
    control.textColor1 = static_cast<std::uint32_t>(sheet.textColors1[c]);
    control.textColor2 = static_cast<std::uint32_t>(sheet.textColors2[c]);
    control.backColor = static_cast<std::uint32_t>(sheet.backColors[c]);
    const int result = ReadTokens(*this, sheet, control, column);
    if (result != kOk) {
      KIVGENE_TRACE_END(u"%d", result);
      return result;
    }
  }

  RunLayoutPasses(*this);
  WriteTraceDump(*this);
  DecideRecordsEntries();
  KIVGENE_TRACE_END(u"%d", kOk);
  return kOk;
}

void CKivGeneMan::DecideRecordsEntries() {
  int entryFields = 0;
  int lookupFields = 0;
  int selectFields = 0;
  for (const auto& control : controls) {
    const std::u16string appType = GetAttribute(*control, u"app_type");
    if (appType == u"output") {
      recordsEntriesFlag = 1;
      return;
    }
    if (appType == u"lookup") {
      recordsEntriesFlag = 0;
      return;
    }
    if (control->dataType == kTypeClock || !control->resultFieldName.empty() || !outputLibrary.empty()) {
      recordsEntriesFlag = 1;
      return;
    }
    if (control->controlKind != kEntryField) continue;
    ++entryFields;
    if (!control->lookupSheet.empty()) {
      ++lookupFields;
    } else if (!control->selectName.empty()) {
      ++selectFields;
    } else {
      recordsEntriesFlag = 1;
      return;
    }
  }
  // Only look-up and select entry fields: the screen shows records, it does not record them.
  if (selectFields > 0 || entryFields == 1) recordsEntriesFlag = 0;
}

CKivGene* CKivGeneMan::FindByName(std::u16string_view name) const {
  for (const auto& control : controls) {
    if (control->fieldName == name) return control.get();
  }
  return nullptr;
}

int CKivGeneMan::GetCtrlIDFromFieldName(std::u16string_view name) const {
  for (const auto& control : controls) {
    if (control->controlKind != kCaption && control->fieldName == name) return control->controlId;
  }
  return 0;
}

std::u16string CKivGeneMan::GetAttribute(const CKivGene& control, std::u16string_view key) {
  const auto found = control.extraAttributes.find(std::u16string(key));
  return found != control.extraAttributes.end() ? found->second : std::u16string();
}

int CKivGeneMan::FocusID(int CKivGene::*flag) const {
  for (const auto& control : controls) {
    if ((*control).*flag != 0) return control->controlId;
  }
  for (const auto& control : controls) {
    if (control->controlKind == kEntryField) return control->controlId;
  }
  return kFirstEntryId;
}

std::u16string CKivGeneMan::GetOutputKeyList() const {
  std::u16string list;
  for (const auto& control : controls) {
    if (control->outputKeyFlag != 1) continue;
    if (!list.empty()) list += u',';
    const std::u16string& name = control->outputColumn.empty() ? control->fieldName : control->outputColumn;
    list += kiv::text::Format(u"%s=$%d", name.c_str(), control->controlId);
  }
  return list;
}

CKivGenePage* CKivGeneMan::GetPage(std::size_t index) {
  if (index < pages.size()) return pages[index].get();
  pages.push_back(std::make_unique<CKivGenePage>());
  return pages.back().get();
}

}  // namespace kiv::gene
