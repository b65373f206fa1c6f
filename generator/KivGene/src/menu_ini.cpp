#include "kivgene/menu_ini.h"

#include <array>

#include "common/profile_reader.h"
#include "kivgene/exit_codes.h"
#include "kivgene/menu_template.h"
#include "kivgene/paths.h"
#include "kivgene/profile_value.h"
#include "kivgene/run_state.h"
#include "kivgene/trace.h"
#include "kivgene/transfer_scripts.h"
#include "platform/codepage/format.h"

namespace kiv::gene {
namespace {

constexpr int kRowsPerPage = 5;

// The rows of a new submenu page until its sheets fill them, then the function keys.
struct PageKey {
  std::u16string_view key;
  std::u16string_view value;
};
constexpr std::array<PageKey, 9> kNewPageRows{{{u"1", u",01,02,02,blank,"},
                                               {u"2", u",01,02,03,blank,"},
                                               {u"3", u",01,02,04,blank,"},
                                               {u"4", u",01,02,05,blank,"},
                                               {u"5", u",01,02,06,blank,"},
                                               {u"F1", u",00,00,07,back,"},
                                               {u"F2", u",00,00,08,disabled,"},
                                               {u"F3", u",00,00,09,disabled,"},
                                               {u"F4", u",00,00,11,main,"}}};
static_assert(kNewPageRows.size() == kRowsPerPage + 4);

bool IsDataSheetByCells(const CKivSheet& sheet) {
  return sheet.IsDataExist(u"data_sheet") || sheet.IsDataExist(u"data_sheet=yes");
}

// The bitmap of a row: rows 1 to 5 show bitmaps 02 to 06.
int RowBitmap(int row) { return row + 1; }

std::u16string AppLine(const CKivSheet& sheet, int row) {
  return kiv::text::Format(u"%s,01,02,%02d,%s,%s.ini", sheet.name.c_str(), RowBitmap(row), u"app", sheet.name.c_str());
}

std::u16string ProgramLine(const CKivSheet& sheet, int row) {
  std::u16string line = kiv::text::Format(u"%s,01,02,%02d,%s,%s", sheet.name.c_str(), RowBitmap(row), u"exec",
                                          sheet.GetCellText(1, 1).c_str());
  std::u16string arguments;
  for (int column = 2; column <= kColumnCount && !sheet.GetCellText(column, 1).empty(); ++column) {
    if (!arguments.empty()) arguments += u' ';
    for (const char16_t c : sheet.GetCellText(column, 1)) {
      if (c == u'"') arguments += u'"';
      arguments += c;
    }
  }
  if (!arguments.empty()) line += u",\"" + arguments + u"\"";
  return line;
}

std::u16string SubMenuPage(int row) { return kiv::text::Format(u"MENU_%02d", row); }

std::u16string SubMenuLine(const CKivSheet& sheet, int row) {
  return kiv::text::Format(u"%s,03,04,%02d,%s,%s", sheet.name.substr(1).c_str(), RowBitmap(row), u"menu",
                           SubMenuPage(row).c_str());
}

void WriteRow(const std::u16string& path, std::u16string_view section, int row, const std::u16string& line) {
  WriteMenuKey(path, section, kiv::text::Format(u"%d", row), line);
}

void CreateSubMenuPage(const std::u16string& path, const CKivSheet& sheet, const std::u16string& page) {
  WriteMenuKey(path, page, u"TITLE", sheet.name.substr(1));
  WriteMenuKey(path, page, u"ROWS", u"5");
  WriteMenuKey(path, page, u"SENDMENU", u"1");
  for (const PageKey& row : kNewPageRows) WriteMenuKey(path, page, row.key, row.value);
}

// Replaces every occurrence of what in the key's value and writes it back when it held one.
void ReplaceInKey(const std::u16string& path, std::u16string_view section, std::u16string_view key,
                  std::u16string_view what, std::u16string_view with) {
  std::u16string value = ReadProfileValue(path, section, key);
  bool replaced = false;
  for (std::size_t at = value.find(what); at != std::u16string::npos; at = value.find(what, at + with.size())) {
    value.replace(at, what.size(), with);
    replaced = true;
  }
  if (replaced) WriteMenuKey(path, section, key, value);
}

}  // namespace

int KivGene_CreateSubMenu(const std::u16string& path, std::u16string_view section, std::size_t& position) {
  const CKivSheetMan& sheets = CurrentRun().sheets;
  int row = 1;
  while (position < sheets.size()) {
    CKivSheet& sheet = sheets[position++];
    if (KivGene_GetSheetMark(sheet.name) != 0 || sheet.IsSubMenuStart()) continue;
    if (sheet.IsSubMenuEnd()) return row;
    if (IsDataSheetByCells(sheet) || row > kRowsPerPage) continue;
    if (sheet.IsExecSheet()) {
      WriteRow(path, section, row, ProgramLine(sheet, row));
    } else {
      sheet.menuRow = static_cast<std::uint8_t>(row);
      sheet.menuRowMade = 1;
      WriteRow(path, section, row, AppLine(sheet, row));
    }
    ++row;
  }
  return row;
}

int KivGene_CreateMainMenu(const std::u16string& path) {
  const CKivSheetMan& sheets = CurrentRun().sheets;
  int row = 1;
  std::size_t position = 0;
  while (position < sheets.size()) {
    CKivSheet& sheet = sheets[position++];
    if (KivGene_GetSheetMark(sheet.name) != 0 || sheet.IsSubMenuEnd() || IsDataSheetByCells(sheet) ||
        row > kRowsPerPage)
      continue;
    if (sheet.IsSubMenuStart()) {
      const std::u16string page = SubMenuPage(row);
      WriteRow(path, u"MAIN", row, SubMenuLine(sheet, row));
      CreateSubMenuPage(path, sheet, page);
      KivGene_CreateSubMenu(path, page, position);
    } else if (sheet.IsExecSheet()) {
      WriteRow(path, u"MAIN", row, ProgramLine(sheet, row));
      sheet.menuRowMade = 1;
    } else {
      sheet.menuRow = static_cast<std::uint8_t>(row);
      sheet.menuRowMade = 1;
      WriteRow(path, u"MAIN", row, AppLine(sheet, row));
    }
    ++row;
  }
  return row;
}

bool KivGene_IsLinkSActive() {
  const std::u16string file = JoinPath(VuvuduzFolder(), {u"KivLinkS.ini"});
  return kiv::cmn::GetPrivateProfileLong(u"APP", u"EXIT", 1, file.c_str()) == 0;
}

std::int32_t KivGene_CreateMenuIni() {
  KIVGENE_TRACE_START(nullptr, u"KivGene_CreateMenuIni", u"");
  const std::u16string file = CopyMenuTemplate(u"_Menu.ini");
  KivGene_CreateMainMenu(file);
  // The menu then asks its question 10005 before a send that restarts it.
  ReplaceInKey(file, u"ENVMAKE", u"1", u"iobox /restart", u"iobox /msgno=10005 /restart");
  // Hidden items of the settings page become page links when what they lead to is in use.
  if (CurrentRun().sheets.IsPrtExist()) ReplaceInKey(file, u"ENVSET", u"4", u",blank,", u",menu,");
  if (KivGene_IsLinkSActive()) ReplaceInKey(file, u"ENVSET", u"3", u",blank,", u",menu,");
  KIVGENE_TRACE_END(u"%d", kOk);
  return kOk;
}

}  // namespace kiv::gene
