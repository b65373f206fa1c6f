/*
 * Gathers the texts the output builders share, and provides the helpers that shape them into file
 * names, connections and SQL parts. CollectOutputTexts reads the model, the design settings and
 * the run state once per sheet; the builders then work from the resulting struct. Field names and
 * data references are collected in the same loop, so their positions match.
 */
#include "kivgene/app_ini_output_texts.h"

#include <algorithm>

#include "kivgene/app_sheet.h"
#include "kivgene/design_ini.h"
#include "kivgene/run_state.h"
#include "kivgene/services.h"
#include "kivgene/settings.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

void AppendItem(std::u16string& list, std::u16string_view item) {
  if (!list.empty()) list += u',';
  list += item;
}

}  // namespace

OutputTexts CollectOutputTexts(const CKivGeneMan& model) {
  OutputTexts texts;
  texts.application = model.applicationName;
  texts.outputSheet = model.outputSheet;
  texts.realtime = KivGene_GetOutputMode() == u"REALTIME" ? u"1" : u"0";
  for (const auto& control : model.controls) {
    // Captions take no input, so they have neither a column nor a value.
    if (control->controlKind == kCaption) continue;
    // A control without an output column is stored under its field name.
    texts.columns.push_back(control->outputColumn.empty() ? control->fieldName : control->outputColumn);
    AppendItem(texts.fieldList, texts.columns.back());
    // "$1003" refers to the value of control 1003.
    AppendItem(texts.dataList, kiv::text::Format(u"$%d", control->controlId));
  }
  texts.extraNames = KivGene_GetAddFieldName();
  texts.extraSizes = KivGene_GetAddFieldSize();
  texts.extraData = KivGene_GetAddFieldData();
  // Extra fields go last in both lists, which keeps names and values in step. The columns vector
  // does not include them.
  if (!texts.extraNames.empty()) texts.fieldList += u',' + texts.extraNames;
  if (!texts.extraData.empty()) texts.dataList += u',' + texts.extraData;
  texts.keyList = model.GetOutputKeyList();
  texts.fileType = KivGene_GetFileType();
  texts.dataBookStem = WithoutExtension(KivGene_GetDBBook());
  texts.workbookConnection = KivGene__GetDriver();
  texts.hostAddress = KivGene_GetHostAddress();
  texts.serverPort = KivGene_GetServerPort();
  texts.uploadReplaces = kiv::text::EqualsNoCase(CurrentRun().sheets.GetSheetUploadMode(texts.outputSheet), u"update");
  return texts;
}

// Counts commas, so empty items count too: "A,B,C" and "A,,C" both give 3, while an empty list
// gives 0.
int CommaItemCount(std::u16string_view list) {
  if (list.empty()) return 0;
  return static_cast<int>(std::count(list.begin(), list.end(), u',')) + 1;
}

std::u16string WithoutExtension(std::u16string_view path) {
  const std::size_t component = path.find_last_of(u"\\/");
  const std::size_t dot = path.rfind(u'.');
  // A dot before the last separator belongs to a folder: "C:\data.v2\book" is returned unchanged,
  // while "C:\data\book.xls" becomes "C:\data\book".
  if (dot == std::u16string_view::npos || (component != std::u16string_view::npos && dot < component)) {
    return std::u16string(path);
  }
  return std::u16string(path.substr(0, dot));
}

std::u16string TextConnection(const OutputTexts& texts) {
  return u"Driver={Microsoft Text Driver (*.txt; *.csv)};dbq=" + texts.dataBookStem + u";";
}

// The "$SYSINI_" parts are written out literally, so the INI text holds the same name for each
// terminal.
std::u16string TerminalFileName(std::u16string_view table) {
  return u"$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001,_" + std::u16string(table) + u".txt";
}

std::u16string MasterFileName(const OutputTexts& texts) { return u"..\\MT\\" + texts.outputSheet + u".txt"; }

std::u16string BracketedColumns(const std::vector<std::u16string>& columns) {
  std::u16string names;
  for (const std::u16string& column : columns) AppendItem(names, u"[" + column + u"]");
  return names;
}

// Returns the part of an INSERT after the table name. Extra names are appended as they were
// configured, without added brackets.
std::u16string InsertColumnPart(std::u16string_view bracketedColumns, int columnCount, const OutputTexts& texts) {
  std::u16string names(bracketedColumns);
  if (!texts.extraNames.empty()) AppendItem(names, texts.extraNames);
  std::u16string values;
  // One placeholder per name: two columns and the extra names "X,Y" give four.
  for (int placeholders = columnCount + CommaItemCount(texts.extraNames); placeholders > 0; --placeholders) {
    AppendItem(values, u" '%s'");
  }
  return u"(" + names + u") VALUES(" + values + u");";
}

}  // namespace kiv::gene
