// The data-server request of an output that sends records to the PC's data book: an append to
// a text file, or an INSERT through the text or workbook ODBC driver.
#pragma once

#include <string_view>

#include "kivgene/app_ini_output_definition.h"
#include "kivgene/app_ini_output_texts.h"

namespace kiv::gene {

// Appends the records to table. replaceSheet: the output sheet's records are dropped first
// (the text file is rewritten instead of appended to). columnPart: the INSERT's columns and
// placeholders (InsertColumnPart); a text file takes the record lines as they are.
DataServerRequest AppendRequest(const OutputTexts& texts, std::u16string_view table, bool replaceSheet,
                                std::u16string_view columnPart);

}  // namespace kiv::gene
