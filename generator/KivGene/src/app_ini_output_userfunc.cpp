/*
 * Builds the output that hands the record to a user library. The library name serves as both
 * FILENAME and ARG1.
 */
#include "kivgene/app_ini_output_userfunc.h"

#include <string>

namespace kiv::gene {

CKivGeneOutput UserFunctionOutput(const OutputTexts& texts, std::u16string_view library, std::u16string_view argument) {
  CKivGeneOutput output;
  output.realtime = texts.realtime;
  output.mode = u"USERFUNC";
  output.fileName = std::u16string(library);
  output.fieldDefinition = texts.application;
  output.setFields = texts.fieldList;
  output.ip = texts.hostAddress;
  output.port = texts.serverPort;
  output.request.command = u"USERFUNC";
  // The field list is passed again as ARG3, in the same order as the data list.
  output.request.arguments = {std::u16string(library), std::u16string(argument), texts.fieldList, u""};
  output.data = texts.dataList;
  return output;
}

}  // namespace kiv::gene
