/*
 * Builds the data-server request that appends records, in one of three forms chosen by file type:
 * a plain text file, a CSV file through the text driver, or a workbook sheet.
 */
#include "kivgene/app_ini_output_request.h"

#include <string>

#include "platform/text/text.h"

namespace kiv::gene {
namespace {

// A CSV file of the text driver is named with its extension; a workbook sheet with "$".
std::u16string SqlTable(bool csv, std::u16string_view table) {
  return u"[" + std::u16string(table) + (csv ? u".csv]" : u"$]");
}

}  // namespace

DataServerRequest AppendRequest(const OutputTexts& texts, std::u16string_view table, bool replaceSheet,
                                std::u16string_view columnPart) {
  DataServerRequest request;
  if (texts.fileType == u"TEXT") {
    request.command = u"FILE_APPEND_W";
    request.arguments[0] = texts.dataBookStem + u"\\" + std::u16string(table) + u".txt";
    // C stream modes: "wt" empties the file before writing, "at" adds at its end.
    request.arguments[1] = replaceSheet ? u"wt" : u"at";
    request.hasArgument4 = false;
    return request;
  }
  const bool csv = kiv::text::EqualsNoCase(texts.fileType, u"CSV");
  request.command = u"ODBC_EXEC2_W";
  request.arguments[0] = csv ? TextConnection(texts) : texts.workbookConnection;
  // Runs as a separate statement ahead of the insert; ARG2 stays empty when rows are kept.
  if (replaceSheet) request.arguments[1] = u"DELETE FROM " + SqlTable(csv, texts.outputSheet) + u";";
  // For sheet STOCK with two columns: "INSERT INTO [STOCK$]([A],[B]) VALUES( '%s', '%s');". The
  // placeholders stay in the text for the data server to fill.
  request.arguments[2] = u"INSERT INTO " + SqlTable(csv, table) + std::u16string(columnPart);
  return request;
}

}  // namespace kiv::gene
