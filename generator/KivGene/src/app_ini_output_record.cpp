/*
 * Builds the output that writes an entered record to the terminal's own file and sends it to the
 * data server, under the application's name. With addByKey the mode becomes ADD and the key list
 * is given as the condition.
 */
#include "kivgene/app_ini_output_record.h"

#include "kivgene/app_ini_output_request.h"

namespace kiv::gene {

CKivGeneOutput RecordOutput(const OutputTexts& texts, bool addByKey) {
  CKivGeneOutput output;
  output.realtime = texts.realtime;
  output.mode = addByKey ? u"ADD" : u"INSERT";
  output.fileName = TerminalFileName(texts.application);
  output.fieldDefinition = texts.application;
  output.setFields = texts.fieldList;
  if (addByKey) output.where = texts.keyList;
  output.ip = texts.hostAddress;
  output.port = texts.serverPort;
  // Counts the model's columns alone; InsertColumnPart adds the extra fields itself.
  const int columnCount = static_cast<int>(texts.columns.size());
  output.request = AppendRequest(texts, texts.application, texts.uploadReplaces,
                                 InsertColumnPart(BracketedColumns(texts.columns), columnCount, texts));
  output.data = texts.dataList;
  return output;
}

}  // namespace kiv::gene
