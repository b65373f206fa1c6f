#include "kivgene/name_check.h"

#include <algorithm>
#include <array>
#include <vector>

#include "kivgene/exit_codes.h"
#include "kivgene/paths.h"
#include "kivgene/run_state.h"
#include "kivgene/tokens.h"
#include "kivgene/trace.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

constexpr std::array<char16_t, 32> kForbiddenNameChars{
    u' ', u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u':', u';', u'<', u'=', u'>', u'?', u'@', u'[', u'\\', u']', u'^', u'`', u'{', u'|', u'}', u'~'};
static_assert(std::is_sorted(kForbiddenNameChars.begin(), kForbiddenNameChars.end()));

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
          if (iniOutput ? token.argument.find(u',') != std::u16string_view::npos : HasForbiddenNameChar(token.argument)) {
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

int CheckMasterSheet(const CKivSheet& sheet) {
  if (HasForbiddenNameChar(sheet.UnmarkedName())) return kBadSheetName;
  return KivGene_CheckFieldName(sheet);
}

// The files of a type's set besides the applications: the generated ones and the terminal's
// message file (the type's templates are looked up).
constexpr std::array<std::u16string_view, 5> kSetFiles{u"_Menu.ini", u"_MenuFrm.ini", u"_DBDef.ini", u"_MTUsed.ini",
                                                       u"_Msg.ini"};

// The template INI files of every terminal type of the run, which the set is staged with.
std::vector<std::u16string> TemplateFiles() {
  const RunState& run = CurrentRun();
  std::vector<std::u16string> names;
  for (const std::u16string& type : run.terminalTypes) {
    const std::u16string pattern = JoinPath(run.system, {u"GENEMAN", type, run.templateLanguage, u"INI", u"*.ini"});
    win::WIN32_FIND_DATA data{};
    const win::HANDLE find = win::FindFirstFile(pattern.c_str(), &data);
    if (find == win::INVALID_HANDLE_VALUE) continue;
    do {
      if ((data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(data.cFileName);
    } while (win::FindNextFile(find, &data));
    win::FindClose(find);
  }
  return names;
}

// Every application INI is <SHEETNAME>.ini beside the set's other files: a sheet whose file
// would be one of them, or the file of another sheet (names that differ only in case name one
// file), would overwrite it.
int CheckFileNames() {
  std::vector<std::u16string> taken(kSetFiles.begin(), kSetFiles.end());
  for (std::u16string& name : TemplateFiles()) taken.push_back(std::move(name));
  for (const auto& sheet : CurrentRun().sheets) {
    if (sheet->IsExecSheet() || sheet->IsSubMenuMark() || KivGene_GetSheetMark(sheet->name) != 0) continue;
    const std::u16string file = sheet->name + u".ini";
    if (std::any_of(taken.begin(), taken.end(), [&](const std::u16string& t) { return kiv::text::EqualsNoCase(t, file); }))
      return kBadSheetName;
    taken.push_back(file);
  }
  return kOk;
}

int CheckSheet(const CKivSheet& sheet) {
  // A program item's name is the first field of its menu line.
  if (sheet.IsExecSheet())
    return KivGene_GetSheetMark(sheet.name) == 0 && sheet.name.find(u',') != std::u16string::npos ? kBadSheetName : kOk;
  const std::u16string name = sheet.UnmarkedName();
  if (sheet.IsSubMenuMark()) return name.find(u',') != std::u16string::npos ? kBadSheetName : kOk;
  if (HasForbiddenNameChar(name)) return kBadSheetName;
  if (const int result = KivGene_CheckFieldName(sheet); result != kOk) return result;
  return CheckTokenNames(sheet);
}

}  // namespace

bool IsForbiddenNameChar(char16_t c) {
  return std::binary_search(kForbiddenNameChars.begin(), kForbiddenNameChars.end(), c);
}

bool HasForbiddenNameChar(std::u16string_view name) { return std::any_of(name.begin(), name.end(), IsForbiddenNameChar); }

int KivGene_CheckFieldName(const CKivSheet& sheet) {
  for (int column = 1; column <= kColumnCount; ++column) {
    if (NameReachesOutput(sheet, column) && HasForbiddenNameChar(sheet.GetCellText(column, 1))) return kBadFieldName;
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
  if (result == kOk) result = CheckFileNames();
  KIVGENE_TRACE_END(u"%d", result);
  return result;
}

}  // namespace kiv::gene
