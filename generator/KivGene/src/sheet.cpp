#include "kivgene/sheet.h"

#include "common/text_compare.h"
#include "kivgene/settings.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

constexpr std::u16string_view kMark = u"#";
constexpr std::u16string_view kFullWidthMark = u"\uFF03";

const std::u16string& EmptyText() {
  static const std::u16string empty;
  return empty;
}

// The submenu symbols are single characters; a longer setting never matches.
bool IsSymbol(char16_t c, const std::u16string& symbol) { return symbol.size() == 1 && symbol[0] == c; }

}  // namespace

int KivGene_GetSheetMark(std::u16string_view name) {
  if (name.starts_with(kMark)) return 1;
  if (name.starts_with(kFullWidthMark)) return 2;
  return 0;
}

std::u16string UnmarkedSheetName(std::u16string_view name) {
  return std::u16string(KivGene_GetSheetMark(name) != 0 ? name.substr(1) : name);
}

CKivSheet::CKivSheet(std::int32_t sheetNumber, std::u16string sheetName)
    : number(sheetNumber),
      name(std::move(sheetName)),
      subMenuStartSymbol(ReadSubMenuStartSymbol()),
      subMenuEndSymbol(ReadSubMenuEndSymbol()) {
  for (auto& column : columns) column.emplace_back();
}

const std::u16string& CKivSheet::GetCellText(int column, int n) const {
  if (column < 0 || column > kColumnCount || n < 0) return EmptyText();
  const auto& cells = columns[static_cast<std::size_t>(column)];
  return static_cast<std::size_t>(n) < cells.size() ? cells[static_cast<std::size_t>(n)] : EmptyText();
}

bool CKivSheet::IsExecSheet() const {
  return GetCellText(1, 2).empty() && kiv::cmn::_tcsricmp(GetCellText(1, 1).c_str(), u".exe") == 0;
}

bool CKivSheet::IsSubMenuStart() const { return !name.empty() && IsSymbol(name.front(), subMenuStartSymbol); }

bool CKivSheet::IsSubMenuEnd() const { return !name.empty() && IsSymbol(name.back(), subMenuEndSymbol); }

bool CKivSheet::IsDataExist(std::u16string_view text) const {
  for (int column = 1; column <= fieldCount; ++column) {
    const auto& cells = columns[static_cast<std::size_t>(column)];
    for (std::size_t n = 3; n < cells.size(); ++n) {
      if (kiv::text::EqualsNoCase(cells[n], text)) return true;
    }
  }
  return false;
}

}  // namespace kiv::gene
