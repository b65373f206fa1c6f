#include "kivgene/name_check.h"

#include <algorithm>
#include <array>
#include <vector>

#include "kivgene/app_sheet.h"
#include "kivgene/exit_codes.h"
#include "kivgene/paths.h"
#include "kivgene/run_state.h"
#include "kivgene/set_paths.h"
#include "kivgene/tokens.h"
#include "kivgene/trace.h"
#include "platform/text/extract.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

constexpr std::array<char16_t, 32> kForbiddenNameChars{
    u' ', u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u':', u';', u'<', u'=', u'>', u'?', u'@', u'[', u'\\', u']', u'^', u'`', u'{', u'|', u'}', u'~'};
static_assert(std::is_sorted(kForbiddenNameChars.begin(), kForbiddenNameChars.end()));

bool IsControlChar(char16_t c) { return c < 0x20 || c == 0x7F; }
bool HasControlChar(std::u16string_view name) { return std::any_of(name.begin(), name.end(), IsControlChar); }

// Columns whose field names reach a generated file: 1 to FLDCNT, and the unbroken run of named
// columns from column 1 that the field lists of SQL statements take whatever FLDCNT says.
bool NameReachesOutput(const CKivSheet& sheet, int column) {
  if (column <= sheet.fieldCount) return true;
  for (int c = 1; c <= column; ++c) {
    if (sheet.GetCellText(c, 1).empty()) return false;
  }
  return true;
}

// The application's output mode as the tokens leave it: the last output_mode= of the sheet.
bool WritesToIniFile(const CKivSheet& sheet) {
  std::u16string_view mode;
  for (int column = 1; column <= sheet.fieldCount; ++column) {
    const auto& cells = sheet.columns[static_cast<std::size_t>(column)];
    for (std::size_t n = kFirstTokenCell; n < cells.size(); ++n) {
      const ClassifiedToken token = ClassifyToken(cells[n]);
      if (token.token == Token::OutputMode) mode = token.argument;
    }
  }
  return kiv::text::EqualsNoCase(mode, u"INI");
}

// Names carried by tokens: a select name is the master sheet of an SQL statement; lookup and
// output columns are column names in SQL statements and comma lists. In an application that
// writes an INI file the output column is "[section]key" and only a comma would break its list.
int CheckTokenNames(const CKivSheet& sheet) {
  const bool iniOutput = WritesToIniFile(sheet);
  for (int column = 1; column <= sheet.fieldCount; ++column) {
    const auto& cells = sheet.columns[static_cast<std::size_t>(column)];
    for (std::size_t n = kFirstTokenCell; n < cells.size(); ++n) {
      const ClassifiedToken token = ClassifyToken(cells[n]);
      switch (token.token) {
        case Token::Select:
          if (HasForbiddenNameChar(token.argument.substr(0, token.argument.find(u',')))) return kBadSheetName;
          break;
        case Token::LookupCol:
          if (HasForbiddenNameChar(token.argument)) return kBadFieldName;
          break;
        case Token::OutputCol:
          if (iniOutput ? token.argument.find(u',') != std::u16string_view::npos || HasControlChar(token.argument)
                        : HasForbiddenNameChar(token.argument)) {
            return kBadFieldName;
          }
          break;
        default:
          break;
      }
    }
  }
  return kOk;
}

// A table name: the sheet's name without its mark. "#" alone would make the table "[]".
bool IsBadTableName(std::u16string_view name) { return name.empty() || HasForbiddenNameChar(name); }

int CheckMasterSheet(const CKivSheet& sheet) {
  if (IsBadTableName(sheet.UnmarkedName())) return kBadSheetName;
  return KivGene_CheckFieldName(sheet);
}

// Each master sheet becomes a file of the master folder and a table of _DBDef.ini, both named
// by its name: two names that differ only in case (or in the mark) name one file of a
// case-blind folder and one table.
int CheckMasterSheetsApart() {
  const CKivSheetMan& masters = CurrentRun().masterSheets;
  for (std::size_t i = 0; i < masters.size(); ++i) {
    for (std::size_t j = i + 1; j < masters.size(); ++j) {
      if (kiv::text::EqualsNoCase(masters[i].UnmarkedName(), masters[j].UnmarkedName())) return kBadSheetName;
    }
  }
  return kOk;
}

// Every data record of an application or data sheet ends with the fields of the type's
// [ADD_FIELD] NAME: a column of the sheet named alike would appear twice in the table and in
// every INSERT statement. Each type of the run has its own AppSheet.ini.
int CheckExtraFieldNames() {
  RunState& run = CurrentRun();
  if (run.system.empty()) return kOk;
  const std::u16string current = run.currentType;
  int result = kOk;
  for (const std::u16string& type : run.terminalTypes) {
    run.currentType = type;
    const std::u16string names = KivGene_GetAppSheetString(u"ADD_FIELD", u"NAME");
    std::u16string extra;
    for (int i = 0; result == kOk && !names.empty() && win::AfxExtractSubString(extra, names.c_str(), i, u','); ++i) {
      for (const auto& sheet : run.sheets) {
        if (sheet->IsExecSheet() || sheet->IsSubMenuMark()) continue;
        for (int column = 1; column <= kColumnCount; ++column) {
          if (NameReachesOutput(*sheet, column) && !extra.empty() &&
              kiv::text::EqualsNoCase(sheet->GetCellText(column, 1), extra))
            result = kBadFieldName;
        }
      }
    }
    if (result != kOk) break;
  }
  run.currentType = current;
  return result;
}

// The template INI files of every terminal type of the run, which the set is staged with.
std::vector<std::u16string> TemplateFiles() {
  const RunState& run = CurrentRun();
  std::vector<std::u16string> names;
  for (const std::u16string& type : run.terminalTypes) {
    for (std::u16string& name : FileNamesIn(JoinPath(run.system, {u"GENEMAN", type, run.templateLanguage, u"INI"}), u".ini"))
      names.push_back(std::move(name));
  }
  return names;
}

// Every application INI is <SHEETNAME>.ini beside the set's other files: a sheet whose file
// would be one of them, or the file of another sheet (names that differ only in case name one
// file), would overwrite it.
int CheckFileNames() {
  // The generated files and the terminal's message file (the type's templates are looked up).
  std::vector<std::u16string> taken(kGeneratedSetFiles.begin(), kGeneratedSetFiles.end());
  taken.emplace_back(u"_Msg.ini");
  for (std::u16string& name : TemplateFiles()) taken.push_back(std::move(name));
  for (const auto& sheet : CurrentRun().sheets) {
    if (!HasApplicationIni(*sheet)) continue;
    const std::u16string file = sheet->name + u".ini";
    if (std::any_of(taken.begin(), taken.end(), [&](const std::u16string& t) { return kiv::text::EqualsNoCase(t, file); }))
      return kBadSheetName;
    taken.push_back(file);
  }
  return kOk;
}

int CheckSheet(const CKivSheet& sheet) {
  // A control character breaks every line and list a name lands in (a TAB splits the data
  // server's requests), whatever kind of sheet carries it.
  if (HasControlChar(sheet.name)) return kBadSheetName;
  // A program item's name is the first field of its menu line.
  if (sheet.IsExecSheet())
    return KivGene_GetSheetMark(sheet.name) == 0 && sheet.name.find(u',') != std::u16string::npos ? kBadSheetName : kOk;
  const std::u16string name = sheet.UnmarkedName();
  if (sheet.IsSubMenuMark()) return name.find(u',') != std::u16string::npos ? kBadSheetName : kOk;
  if (IsBadTableName(name)) return kBadSheetName;
  if (const int result = KivGene_CheckFieldName(sheet); result != kOk) return result;
  return CheckTokenNames(sheet);
}

}  // namespace

bool IsForbiddenNameChar(char16_t c) {
  return IsControlChar(c) || std::binary_search(kForbiddenNameChars.begin(), kForbiddenNameChars.end(), c);
}

bool HasForbiddenNameChar(std::u16string_view name) { return std::any_of(name.begin(), name.end(), IsForbiddenNameChar); }

int KivGene_CheckFieldName(const CKivSheet& sheet) {
  for (int column = 1; column <= kColumnCount; ++column) {
    if (!NameReachesOutput(sheet, column)) continue;
    const std::u16string& name = sheet.GetCellText(column, 1);
    if (HasForbiddenNameChar(name)) return kBadFieldName;
    // Column names of one table: SQL and the record layout take them without regard to case.
    for (int earlier = 1; earlier < column && !name.empty(); ++earlier) {
      if (kiv::text::EqualsNoCase(sheet.GetCellText(earlier, 1), name)) return kBadFieldName;
    }
  }
  return kOk;
}

int KivGene_CheckSheetAndFieldName() {
  KIVGENE_TRACE_START(nullptr, u"KivGene_CheckSheetAndFieldName", u"");
  int result = kOk;
  for (const auto& sheet : CurrentRun().sheets) {
    if (result = CheckSheet(*sheet); result != kOk) break;
  }
  if (result == kOk) {
    for (const auto& sheet : CurrentRun().masterSheets) {
      if (result = CheckMasterSheet(*sheet); result != kOk) break;
    }
  }
  if (result == kOk) result = CheckMasterSheetsApart();
  if (result == kOk) result = CheckFileNames();
  if (result == kOk) result = CheckExtraFieldNames();
  KIVGENE_TRACE_END(u"%d", result);
  return result;
}

}  // namespace kiv::gene
