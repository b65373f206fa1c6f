/*
 * Builds the outputs that carry lines of the master file to the data server, either into the sheet
 * itself or into its log table. Both start from the same base, which sets the file names and the
 * server address, and then add a request whose INSERT template has one placeholder per sheet
 * column plus the extra ones.
 */
#include "kivgene/app_ini_output_copy.h"

#include <string>

#include "kivgene/app_ini_output_request.h"
#include "kivgene/run_state.h"

namespace kiv::gene {
namespace {

// The records copied are lines of the master file, which holds the output sheet's columns.
DataServerRequest CopyRequest(const OutputTexts& texts, const std::u16string& table, bool replaceSheet) {
  std::u16string columns;
  // Fills the column text and returns how many columns it holds; the two have to agree or the
  // placeholders will not match the names.
  const int columnCount = CurrentRun().sheets.GetSheetField(texts.outputSheet, columns);
  return AppendRequest(texts, table, replaceSheet, InsertColumnPart(columns, columnCount, texts));
}

// The comma after the folder separates it from the terminal file name, which is itself a
// comma-separated list of parts.
std::u16string UploadFileName(const std::u16string& table) { return u"..\\HTOUT\\," + TerminalFileName(table); }

CKivGeneOutput CopyOutput(const OutputTexts& texts, std::u16string_view mode, const std::u16string& table) {
  CKivGeneOutput output;
  output.realtime = texts.realtime;
  output.mode = std::u16string(mode);
  output.fileName = MasterFileName(texts);
  output.destinationFile = UploadFileName(table);
  output.ip = texts.hostAddress;
  output.port = texts.serverPort;
  return output;
}

}  // namespace

CKivGeneOutput SelectInsertOutput(const OutputTexts& texts) {
  const std::u16string logTable = texts.outputSheet + u"_LOG";
  CKivGeneOutput output = CopyOutput(texts, u"SELECT_INSERT", logTable);
  // The log table has its own name, yet the field definition and the columns are those of the
  // output sheet.
  output.fieldDefinition = texts.outputSheet;
  output.where = texts.keyList;
  // A log only grows.
  output.request = CopyRequest(texts, logTable, false);
  return output;
}

CKivGeneOutput FileCopyOutput(const OutputTexts& texts) {
  CKivGeneOutput output = CopyOutput(texts, u"FILE_COPY", texts.outputSheet);
  output.request = CopyRequest(texts, texts.outputSheet, texts.uploadReplaces);
  return output;
}

}  // namespace kiv::gene
