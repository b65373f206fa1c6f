// One worksheet of the design INI as the generator sees it: its name, colours, field count,
// the cells of its columns and the per-field lists, plus the flags the writers set on it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::gene {

// Columns A to P; list 0 of the column cells stays empty so that column c is list c.
inline constexpr int kColumnCount = 16;
// Cells of one column taken from its CSV line; later cells are dropped.
inline constexpr int kMaxCellsPerColumn = 99;

// 1 for a leading "#", 2 for a leading full-width "＃", 0 otherwise.
int KivGene_GetSheetMark(std::u16string_view name);
// The name without its mark (the name itself when it carries none).
std::u16string UnmarkedSheetName(std::u16string_view name);

class CKivSheet {
 public:
  // Reads the submenu symbols from the generator's settings, as every sheet carries them.
  CKivSheet(std::int32_t number, std::u16string name);
  virtual ~CKivSheet() = default;

  // Cell n of the column (cell 1 is the field name); empty when either does not exist.
  const std::u16string& GetCellText(int column, int n) const;

  // Program item: cell 1 of column A ends in ".exe" and cell 2 is empty.
  bool IsExecSheet() const;
  bool IsSubMenuStart() const;
  bool IsSubMenuEnd() const;
  bool IsSubMenuMark() const { return IsSubMenuStart() || IsSubMenuEnd(); }
  // Whether some cell from cell 3 on of columns 1 to FLDCNT equals text, ignoring case.
  bool IsDataExist(std::u16string_view text) const;

  std::u16string UnmarkedName() const { return UnmarkedSheetName(name); }

  std::int32_t number = 0;
  std::u16string name;  // SHEETNAME as read, mark included
  std::u16string sheetColor;
  std::u16string fontColor;
  std::int32_t fieldCount = 0;  // FLDCNT, held to 0..16: field n is column n
  std::array<std::vector<std::u16string>, kColumnCount + 1> columns;  // element 0 of each: ""
  // Per field, element 0 unused (0): 'L'/'R', COLMAXLEN, COLMAXLENA, colours.
  std::vector<std::uint16_t> alignments{0};
  std::vector<std::uint16_t> widths{0};
  std::vector<std::uint16_t> displayWidths{0};
  std::u16string uploadMode;
  std::int32_t menuRowMade = 0;
  std::vector<std::int32_t> textColors1{0};
  std::vector<std::int32_t> textColors2{0};
  std::vector<std::int32_t> backColors{0};  // -1: no colour of its own
  std::u16string subMenuStartSymbol;
  std::u16string subMenuEndSymbol;
  std::uint8_t used = 0;
  std::uint8_t print = 0;
  std::uint8_t menuRow = 0;

  bool operator==(const CKivSheet&) const = default;
};

}  // namespace kiv::gene
