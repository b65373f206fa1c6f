#include "kivgene/sheet_man.h"

#include <algorithm>

#include "common/csv.h"
#include "common/text_compare.h"
#include "kivgene/design_ini.h"
#include "kivgene/trace.h"
#include "platform/text/extract.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

constexpr std::u16string_view kUploadModeCell = u"upload_mode=";
constexpr std::u16string_view kPrintCell = u"prt=";

// Reads one column's CSV line into its cells and notes the cells that set sheet values.
void ReadColumn(CKivSheet& sheet, std::vector<std::u16string>& cells, std::u16string line) {
  char16_t* cursor = line.data();
  for (int n = 0; n < kMaxCellsPerColumn; ++n) {
    const char16_t* cell = kiv::cmn::csv_gettext(&cursor);
    if (cell == nullptr) break;
    cells.emplace_back(cell);
    if (kiv::cmn::_tcslicmp(cell, kUploadModeCell.data()) == 0) sheet.uploadMode = cell + kUploadModeCell.size();
    if (kiv::cmn::_tcslicmp(cell, kPrintCell.data()) == 0) sheet.print = 1;
  }
}

std::u16string Item(const std::u16string& list, int index) {
  std::u16string item;
  win::AfxExtractSubString(item, list.c_str(), index, u',');
  return item;
}

// A width of the record layout is a 16-bit count of characters: a value outside it would wrap
// (-5 becoming 65531) and make every record of the table that long. It is held to the range.
std::uint16_t Width(const std::u16string& list, int index, const std::u16string& section, std::u16string_view key) {
  const std::int32_t value = kiv::cmn::AfxExtractSubInt(list.c_str(), index, u',');
  const std::int32_t held = std::clamp<std::int32_t>(value, 0, 0xFFFF);
  if (held != value) {
    KIVGENE_TRACE_LINE(u" : [%s] %s item %d is %d, taken as %d", section.c_str(), std::u16string(key).c_str(),
                       index + 1, value, held);
  }
  return static_cast<std::uint16_t>(held);
}

}  // namespace

std::unique_ptr<CKivSheet> CKivSheetMan::GetSheet(const std::u16string& designIni, std::u16string_view prefix,
                                                  std::int32_t n) {
  const std::u16string section = std::u16string(prefix) + kiv::text::Format(u"%d", n);
  std::u16string name = ReadDesignValue(designIni, section, u"SHEETNAME", kSheetValueLimit);
  if (name.empty()) return nullptr;

  auto sheet = std::make_unique<CKivSheet>(n, std::move(name));
  sheet->sheetColor = ReadDesignValue(designIni, section, u"SHEETCOLOR", kShortValueLimit, u"255,248,211");
  sheet->fontColor = ReadDesignValue(designIni, section, u"FONTCOLOR", kShortValueLimit, u"000,000,000");
  if (sheet->fontColor == u",,") sheet->fontColor = u"000,000,000";
  // Only columns A to P exist; a larger count would make fields out of nothing and a huge one
  // would exhaust memory in the per-field lists.
  sheet->fieldCount = std::clamp(ReadDesignLong(designIni, section, u"FLDCNT", 0), 0, kColumnCount);

  for (int column = 1; column <= kColumnCount; ++column) {
    const std::u16string key(1, static_cast<char16_t>(u'A' + column - 1));
    ReadColumn(*sheet, sheet->columns[static_cast<std::size_t>(column)],
               ReadDesignValue(designIni, section, key, kSheetValueLimit));
  }

  const std::u16string f2 = ReadDesignValue(designIni, section, u"F2", kSheetValueLimit);
  const std::u16string text1 = ReadDesignValue(designIni, section, u"TEXTCOLOR1", kSheetValueLimit);
  const std::u16string text2 = ReadDesignValue(designIni, section, u"TEXTCOLOR2", kSheetValueLimit);
  const std::u16string back = ReadDesignValue(designIni, section, u"BACKCOLOR2", kSheetValueLimit);
  const std::u16string widths = ReadDesignValue(designIni, section, u"COLMAXLEN", kSheetValueLimit);
  const std::u16string displayWidths = ReadDesignValue(designIni, section, u"COLMAXLENA", kSheetValueLimit);
  for (int field = 1; field <= sheet->fieldCount; ++field) {
    const int index = field - 1;
    sheet->alignments.push_back(Item(f2, index).find(u'R') != std::u16string::npos ? u'R' : u'L');
    sheet->textColors1.push_back(kiv::text::ParseLong(Item(text1, index)));
    sheet->textColors2.push_back(kiv::text::ParseLong(Item(text2, index)));
    const std::u16string backItem = Item(back, index);
    sheet->backColors.push_back(backItem.empty() ? -1 : kiv::text::ParseLong(backItem));
    sheet->widths.push_back(Width(widths, index, section, u"COLMAXLEN"));
    sheet->displayWidths.push_back(Width(displayWidths, index, section, u"COLMAXLENA"));
  }
  return sheet;
}

void CKivSheetMan::GetMakeAppIni(const std::u16string& designIni, std::u16string_view prefix) {
  for (std::int32_t n = 1;; ++n) {
    std::unique_ptr<CKivSheet> sheet = GetSheet(designIni, prefix, n);
    if (!sheet) return;
    Append(std::move(sheet));
  }
}

int CKivSheetMan::GetSheetField(std::u16string_view name, std::u16string& list) const {
  int count = 0;
  for (const auto& sheet : sheets_) {
    if (sheet->UnmarkedName() != name) continue;
    for (int column = 1; column <= kColumnCount; ++column) {
      const std::u16string& field = sheet->GetCellText(column, 1);
      if (field.empty()) break;
      if (column > 1) list += u',';
      list += u'[' + field + u']';
      ++count;
    }
  }
  return count;
}

std::u16string CKivSheetMan::GetSrcSheetName(std::u16string_view unmarkedName) const {
  for (const auto& sheet : sheets_) {
    if (sheet->UnmarkedName() == unmarkedName) return sheet->name;
  }
  return {};
}

std::u16string CKivSheetMan::GetSheetUploadMode(std::u16string_view unmarkedName) const {
  for (const auto& sheet : sheets_) {
    if (sheet->UnmarkedName() == unmarkedName) return sheet->uploadMode;
  }
  return {};
}

int CKivSheetMan::GetFieldNum(std::u16string_view sheetName, std::u16string_view field) const {
  int found = 0;
  for (const auto& sheet : sheets_) {
    if (sheet->name != sheetName) continue;
    found = 0;
    for (int column = 1; column <= sheet->fieldCount; ++column) {
      if (sheet->GetCellText(column, 1) == field) {
        found = column;
        break;
      }
    }
  }
  return found;
}

std::u16string CKivSheetMan::GetFieldName(std::u16string_view sheetName, int column) const {
  std::u16string found;
  for (const auto& sheet : sheets_) {
    if (sheet->name == sheetName) found = sheet->GetCellText(column, 1);
  }
  return found;
}

std::int32_t CKivSheetMan::IsMakedMenu(std::u16string_view sheetName) const {
  const CKivSheet* sheet = FindSheet(sheetName);
  return sheet != nullptr ? sheet->menuRowMade : 0;
}

bool CKivSheetMan::IsSheetExist(std::u16string_view sheetName) const { return FindSheet(sheetName) != nullptr; }

void CKivSheetMan::SetUseSheet(std::u16string_view sheetName) {
  for (const auto& sheet : sheets_) {
    if (sheet->name == sheetName) sheet->used = 1;
  }
}

bool CKivSheetMan::IsPrtExist() const {
  return std::any_of(sheets_.begin(), sheets_.end(), [](const auto& sheet) { return sheet->print != 0; });
}

CKivSheet* CKivSheetMan::FindSheet(std::u16string_view sheetName) const {
  for (const auto& sheet : sheets_) {
    if (sheet->name == sheetName) return sheet.get();
  }
  return nullptr;
}

}  // namespace kiv::gene
