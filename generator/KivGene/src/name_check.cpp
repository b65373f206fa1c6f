#include "kivgene/name_check.h"

#include <algorithm>
#include <array>

#include "kivgene/exit_codes.h"
#include "kivgene/run_state.h"
#include "kivgene/tokens.h"
#include "kivgene/trace.h"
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

int CheckSheet(const CKivSheet& sheet) {
  if (sheet.IsExecSheet()) return kOk;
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
  KIVGENE_TRACE_END(u"%d", result);
  return result;
}

}  // namespace kiv::gene
