/*
 * Builds the outputs that change the master file: adding or updating rows by key, and deleting
 * them. Neither sets a server address or a request, so those keys are printed empty.
 */
#include "kivgene/app_ini_output_master.h"

#include <string>

namespace kiv::gene {

CKivGeneOutput MasterOutput(const OutputTexts& texts, std::u16string_view mode) {
  CKivGeneOutput output;
  output.realtime = texts.realtime;
  output.mode = std::u16string(mode);
  output.fileName = MasterFileName(texts);
  output.fieldDefinition = texts.outputSheet;
  output.setFields = texts.fieldList;
  output.where = texts.keyList;
  output.data = texts.dataList;
  return output;
}

// Rows are chosen by the key list alone, so no set fields or data are filled in.
CKivGeneOutput DeleteOutput(const OutputTexts& texts) {
  CKivGeneOutput output;
  output.realtime = texts.realtime;
  output.mode = u"DELETE";
  output.fileName = MasterFileName(texts);
  output.fieldDefinition = texts.outputSheet;
  output.where = texts.keyList;
  return output;
}

}  // namespace kiv::gene
