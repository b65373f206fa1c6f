/*
 * Writes one OUTPUT_<nn> section from a finished output definition. Fields that a builder left
 * empty still get their key, with an empty value, so the sections share one layout whatever the
 * mode.
 */
#include "kivgene/app_ini_output_definition.h"

#include "platform/codepage/format.h"

namespace kiv::gene {

void CKivGeneOutput::Print(AppIniText& out, int number) const {
  out.EmptyLine();
  out.Header(kiv::text::Format(u"OUTPUT_%02d", number));
  out.Key(u"REALTIME", realtime);
  out.Key(u"MODE", mode);
  out.Key(u"FILENAME", fileName);
  out.Key(u"FIELDDEF", fieldDefinition);
  out.Key(u"SETFIELD", setFields);
  out.Key(u"WHERE", where);
  out.Key(u"DSTFILE", destinationFile);
  out.Key(u"IP", ip);
  out.Key(u"PORT", port);
  out.Key(u"CMD", request.command);
  out.Key(u"ARG1", request.arguments[0]);
  out.Key(u"ARG2", request.arguments[1]);
  out.Key(u"ARG3", request.arguments[2]);
  // AppendRequest clears this flag for text-file appends, which then have no ARG4 line.
  if (request.hasArgument4) out.Key(u"ARG4", request.arguments[3]);
  out.Key(u"DATA", data);
}

}  // namespace kiv::gene
