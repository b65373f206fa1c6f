#include "kivgene/tokens.h"

#include <array>
#include <string>

#include "kivgene/control_man.h"
#include "kivgene/exit_codes.h"
#include "kivgene/run_state.h"
#include "platform/text/extract.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

enum class Match {
  Exact,       // the whole cell, case ignored
  Prefix,      // the cell's beginning, case ignored; the rest is the argument
  PrefixCase,  // the same with case
};

struct Keyword {
  std::u16string_view text;
  Match match;
  Token token;
};

// Order matters: the first keyword a cell matches decides.
constexpr std::array<Keyword, 61> kKeywords{{
    {u"check_empty=no", Match::Exact, Token::CheckEmptyNo},
    {u"check_pair", Match::Exact, Token::CheckPair},
    {u"check_pair=yes", Match::Exact, Token::CheckPairYes},
    {u">=", Match::PrefixCase, Token::RangeFrom},
    {u"<=", Match::PrefixCase, Token::RangeTo},
    {u"len=", Match::Prefix, Token::Len},
    {u"len_from=", Match::Prefix, Token::LenFrom},
    {u"len_to=", Match::Prefix, Token::LenTo},
    {u"dlen=", Match::Prefix, Token::DecimalLen},
    {u"dlen_from=", Match::Prefix, Token::DecimalLenFrom},
    {u"dlen_to=", Match::Prefix, Token::DecimalLenTo},
    {u"check_char=", Match::Prefix, Token::CheckChar},
    {u"data=", Match::Prefix, Token::Data},
    {u"check_left=", Match::Prefix, Token::CheckLeft},
    {u"check_field=", Match::Prefix, Token::CheckField},
    {u"check_expdate=", Match::Prefix, Token::CheckExpDate},
    {u"check_result=", Match::Prefix, Token::CheckResult},
    {u"scan", Match::Exact, Token::Scan},
    {u"scan=", Match::Prefix, Token::ScanCode},
    {u"scan_2d=", Match::Prefix, Token::Scan2D},
    {u"split=", Match::Prefix, Token::Split},
    {u"scan_felica=", Match::Prefix, Token::ScanFelica},
    {u"scan_mifare=", Match::Prefix, Token::ScanMifare},
    {u"scan_tag=", Match::Prefix, Token::ScanTag},
    {u"start", Match::Exact, Token::Start},
    {u"loop", Match::Exact, Token::Loop},
    {u"last_entry=no", Match::Exact, Token::LastEntryNo},
    {u"assist=no", Match::Exact, Token::AssistNo},
    {u"format=no", Match::Exact, Token::FormatNo},
    {u"max_return", Match::Exact, Token::MaxReturn},
    {u"max_return=yes", Match::Exact, Token::MaxReturnYes},
    {u"scan_return=no", Match::Exact, Token::ScanReturnNo},
    {u"scan_entry=", Match::Prefix, Token::ScanEntry},
    {u"init=", Match::Prefix, Token::Init},
    {u"init_loop=", Match::Prefix, Token::InitLoop},
    {u"lookup=", Match::Prefix, Token::Lookup},
    {u"lookup_col=", Match::Prefix, Token::LookupCol},
    {u"lookup_key", Match::Exact, Token::LookupKey},
    {u"select=", Match::Prefix, Token::Select},
    {u"select_err=", Match::Prefix, Token::SelectErr},
    {u"lookup_err=", Match::Prefix, Token::LookupErr},
    {u"page", Match::Exact, Token::Page},
    {u"data_sheet", Match::Exact, Token::DataSheet},
    {u"data_sheet=yes", Match::Exact, Token::DataSheetYes},
    {u"output=", Match::Prefix, Token::Output},
    {u"output_col=", Match::Prefix, Token::OutputCol},
    {u"output_mode=", Match::Prefix, Token::OutputMode},
    {u"output_key", Match::Exact, Token::OutputKey},
    {u"output_key=yes", Match::Exact, Token::OutputKeyYes},
    {u"output_delete", Match::Exact, Token::OutputDelete},
    {u"output_delete=yes", Match::Exact, Token::OutputDeleteYes},
    {u"output_log", Match::Exact, Token::OutputLog},
    {u"output_log=yes", Match::Exact, Token::OutputLogYes},
    {u"upload_mode=", Match::Prefix, Token::UploadMode},
    {u"label_hide", Match::Exact, Token::LabelHide},
    {u"label_hide=yes", Match::Exact, Token::LabelHideYes},
    {u"ctrl=", Match::Prefix, Token::Ctrl},
    {u"prt=", Match::Prefix, Token::Prt},
    {u"output_dll=", Match::Prefix, Token::OutputDll},
    {u"output_arg=", Match::Prefix, Token::OutputArg},
    {u"output_btn=", Match::Prefix, Token::OutputBtn},
}};
static_assert(kKeywords.size() == static_cast<std::size_t>(Token::Extra));

bool Matches(const Keyword& keyword, std::u16string_view cell) {
  switch (keyword.match) {
    case Match::Exact:
      return kiv::text::EqualsNoCase(cell, keyword.text);
    case Match::Prefix:
      return cell.size() >= keyword.text.size() &&
             kiv::text::EqualsNoCase(cell.substr(0, keyword.text.size()), keyword.text);
    case Match::PrefixCase:
      return cell.starts_with(keyword.text);
  }
  return false;
}

// Joined tokens collect every argument of their kind, in reading order.
void Join(std::u16string& member, std::u16string_view argument) {
  if (!member.empty()) member += u',';
  member += argument;
}

void AddExtraAttribute(CKivGene& control, std::u16string_view cell) {
  const std::size_t equals = cell.find(u'=');
  const std::u16string key(cell.substr(0, equals));
  control.extraAttributes[key] = equals == std::u16string_view::npos ? std::u16string() : std::u16string(cell.substr(equals + 1));
}

// Applies one classified token. 0 or a token error.
int Apply(CKivGeneMan& manager, CKivSheet& sheet, CKivGene& control, std::u16string_view cell,
          const ClassifiedToken& token) {
  const std::u16string argument(token.argument);
  switch (token.token) {
    case Token::CheckEmptyNo: control.emptyCheck = 0; break;
    case Token::CheckPair:
    case Token::CheckPairYes: control.pairCheck = 1; break;
    case Token::RangeFrom: control.rangeFrom = argument; break;
    case Token::RangeTo: control.rangeTo = argument; break;
    case Token::Len: Join(control.lengthList, argument); break;
    case Token::LenFrom: control.lengthFrom = argument; break;
    case Token::LenTo: control.lengthTo = argument; break;
    case Token::DecimalLen: Join(control.decimalLengthList, argument); break;
    case Token::DecimalLenFrom: control.decimalLengthFrom = argument; break;
    case Token::DecimalLenTo: control.decimalLengthTo = argument; break;
    case Token::CheckChar: control.characterSet = argument; break;
    case Token::Data: Join(control.dataList, argument); break;
    case Token::CheckLeft: Join(control.leftList, argument); break;
    case Token::CheckField: control.checkFieldName = argument; break;
    case Token::CheckExpDate: control.expiryDate = argument; break;
    case Token::CheckResult: control.resultFieldName = argument; break;
    case Token::Scan: control.scanCodes = u"0"; break;
    case Token::ScanCode: Join(control.scanCodes, argument); break;
    case Token::Scan2D: control.scanCodes2D = argument; break;
    case Token::Split: control.split = argument; break;
    case Token::ScanFelica: control.felicaSetting = argument; break;
    case Token::ScanMifare: control.mifareSetting = argument; break;
    case Token::ScanTag: control.tagSetting = argument; break;
    case Token::Start: control.startFlag = 1; break;
    case Token::Loop: control.loopFlag = 1; break;
    case Token::LastEntryNo: manager.lastEntryFlag = 0; break;
    case Token::AssistNo: control.noAssistFlag = 1; break;
    case Token::FormatNo: control.noFormatFlag = 1; break;
    case Token::MaxReturn:
    case Token::MaxReturnYes: control.maxReturnFlag = 1; break;
    case Token::ScanReturnNo: control.noScanReturnFlag = 1; break;
    case Token::ScanEntry: control.scanEntryFieldName = argument; break;
    case Token::Init:
      control.initialValue = argument;
      control.initialValueFlag = 1;
      break;
    case Token::InitLoop:
      control.loopValue = argument;
      control.loopValueFlag = 1;
      break;
    case Token::Lookup:
      // The master sheet is named as the design INI lists it, mark included.
      if (!CurrentRun().masterSheets.IsSheetExist(argument)) return kLookupSheetUnknown;
      control.lookupSheet = argument;
      break;
    case Token::LookupCol:
      control.lookupColumn = argument;
      control.sampleLength = static_cast<int>(control.sample.size());
      break;
    case Token::LookupKey:
      control.lookupKeyFlag = 1;
      control.lookupColumnNumber = 1;
      break;
    case Token::Select: {
      std::u16string item;
      win::AfxExtractSubString(control.selectName, argument.c_str(), 0, u',');
      for (int i = 1; win::AfxExtractSubString(item, argument.c_str(), i, u','); ++i) {
        control.selectItems.push_back(item);
      }
      break;
    }
    case Token::SelectErr:
    case Token::LookupErr: control.errorMode = argument; break;
    case Token::Page: control.pageBreakFlag = 1; break;
    case Token::DataSheet:
    case Token::DataSheetYes: manager.dataSheetFlag = 1; break;
    case Token::Output:
      if (kiv::text::EqualsNoCase(manager.outputMode, u"INI")) {
        // The argument names an INI file, not a sheet.
        manager.outputSheet = argument;
        break;
      }
      if (!CurrentRun().sheets.IsSheetExist(argument)) return kOutputSheetUnknown;
      if (manager.outputSheet.empty()) manager.outputSheet = UnmarkedSheetName(argument);
      break;
    case Token::OutputCol: control.outputColumn = argument; break;
    case Token::OutputMode: manager.outputMode = kiv::text::ToUpper(argument); break;
    case Token::OutputKey:
    case Token::OutputKeyYes: control.outputKeyFlag = 1; break;
    case Token::OutputDelete:
    case Token::OutputDeleteYes: manager.outputDeleteFlag = 1; break;
    case Token::OutputLog:
    case Token::OutputLogYes: manager.outputLogFlag = 1; break;
    case Token::UploadMode: sheet.uploadMode = argument; break;
    case Token::LabelHide:
    case Token::LabelHideYes: control.labelHiddenFlag = 1; break;
    case Token::Ctrl: control.controlClass = argument; break;
    case Token::Prt:
      manager.outputLibrary = u"KivPrt.dll";
      manager.outputArgument = argument;
      manager.outputButton = u"btn_prt.bmp";
      break;
    case Token::OutputDll: manager.outputLibrary = argument; break;
    case Token::OutputArg: manager.outputArgument = argument; break;
    case Token::OutputBtn: manager.outputButton = argument; break;
    case Token::Extra: AddExtraAttribute(control, cell); break;
  }
  return kOk;
}

}  // namespace

ClassifiedToken ClassifyToken(std::u16string_view cell) {
  for (const Keyword& keyword : kKeywords) {
    if (!Matches(keyword, cell)) continue;
    ClassifiedToken token{keyword.token, {}};
    if (keyword.match != Match::Exact) token.argument = cell.substr(keyword.text.size());
    return token;
  }
  return {};
}

int ReadTokens(CKivGeneMan& manager, CKivSheet& sheet, CKivGene& control, int column) {
  const auto& cells = sheet.columns[static_cast<std::size_t>(column)];
  for (std::size_t n = kFirstTokenCell; n < cells.size(); ++n) {
    const std::u16string& cell = cells[n];
    if (cell.empty()) continue;
    ++manager.tokenCount;
    const int result = Apply(manager, sheet, control, cell, ClassifyToken(cell));
    if (result != kOk) return result;
  }

  const CKivSheetMan& masters = CurrentRun().masterSheets;
  if (!control.lookupColumn.empty()) {
    control.lookupColumnNumber = masters.GetFieldNum(control.lookupSheet, control.lookupColumn);
  }
  if (control.lookupKeyFlag == 1) {
    const CKivSheet* master = masters.FindSheet(control.lookupSheet);
    if (master != nullptr && !master->GetCellText(1, 1).empty()) control.lookupColumn = master->GetCellText(1, 1);
  }
  return kOk;
}

}  // namespace kiv::gene
