// The attribute tokens of the design cells: every cell from cell 4 of a column on says how the
// field is checked, filled, looked up, scanned or written out.
#pragma once

#include <string_view>

#include "kivgene/control.h"
#include "kivgene/sheet.h"

namespace kiv::gene {

class CKivGeneMan;

// Tokens start at this cell; cells 1 to 3 are the field name, the sample and a free cell.
inline constexpr int kFirstTokenCell = 4;

enum class Token {
  CheckEmptyNo, CheckPair, CheckPairYes, RangeFrom, RangeTo, Len, LenFrom, LenTo, DecimalLen,
  DecimalLenFrom, DecimalLenTo, CheckChar, Data, CheckLeft, CheckField, CheckExpDate, CheckResult,
  Scan, ScanCode, Scan2D, Split, ScanFelica, ScanMifare, ScanTag, Start, Loop, LastEntryNo,
  AssistNo, FormatNo, MaxReturn, MaxReturnYes, ScanReturnNo, ScanEntry, Init, InitLoop, Lookup,
  LookupCol, LookupKey, Select, SelectErr, LookupErr, Page, DataSheet, DataSheetYes, Output,
  OutputCol, OutputMode, OutputKey, OutputKeyYes, OutputDelete, OutputDeleteYes, OutputLog,
  OutputLogYes, UploadMode, LabelHide, LabelHideYes, Ctrl, Prt, OutputDll, OutputArg, OutputBtn,
  Extra,  // no keyword: an extra attribute
};

struct ClassifiedToken {
  Token token = Token::Extra;
  std::u16string_view argument;  // behind a prefix keyword, as typed; empty for exact keywords
};

// The first keyword the cell matches, in the fixed order of the token language.
ClassifiedToken ClassifyToken(std::u16string_view cell);

// Reads the tokens of one column into its control and the manager. 0, 3043 (lookup= names no
// master sheet) or 3044 (output= names no sheet).
int ReadTokens(CKivGeneMan& manager, CKivSheet& sheet, CKivGene& control, int column);

}  // namespace kiv::gene
