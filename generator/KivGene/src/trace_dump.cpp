#include "kivgene/trace_dump.h"

#include "kivgene/run_state.h"
#include "kivgene/trace.h"
#include "platform/codepage/format.h"

namespace kiv::gene {

std::vector<std::u16string> TraceDumpPieces(const CKivGeneMan& manager, bool withHeadings) {
  using kiv::text::Format;
  std::vector<std::u16string> pieces;
  for (const auto& control : manager.controls) {
    pieces.emplace_back(u"\n");
    if (withHeadings) {
      pieces.push_back(Format(u"%4s%4s%4s%4s", u"x", u"y", u"w", u"h"));
      pieces.push_back(Format(u"%4s%8s%4s%4s%4s%4s%4s", u"row", u"ctrlid", u"ctp", u"ftp", u"2fo", u"fix", u"LCR"));
      pieces.push_back(Format(u"%4s%4s%4s%11s\n", u"mtf", u"mtk", u"mtmx", u"bc"));
      withHeadings = false;
    }
    const CKivGene& c = *control;
    pieces.push_back(Format(u"%4d%4d%4d%4d", c.x, c.y, c.width, c.height) + Format(u"%4d", c.row) +
                     Format(u"%8d", c.controlId) + Format(u"%4d", c.controlKind) + Format(u"%4d", c.dataType) +
                     Format(u"%4d", c.loopFlag) + Format(u"%4d", c.fixedFlag) + Format(u"%-4s", c.alignment.c_str()) +
                     Format(u"%4d", c.lookupColumnNumber) + Format(u"%4d", c.lookupKeyFlag) +
                     Format(u"%4d", c.sampleLength) + Format(u" %s", c.scanCodes.c_str()) +
                     Format(u" %s", c.scanCodes2D.c_str()));
  }
  return pieces;
}

void WriteTraceDump(const CKivGeneMan& manager) {
  if (!g_bStacklog || manager.controls.empty()) return;
  bool& headingsWritten = CurrentRun().traceHeadingsWritten;
  for (const std::u16string& piece : TraceDumpPieces(manager, !headingsWritten)) {
    log_printf(u"" __FILE_NAME__, __LINE__, u"%s", piece.c_str());
  }
  headingsWritten = true;
}

}  // namespace kiv::gene
