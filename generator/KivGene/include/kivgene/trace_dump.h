// The model's trace dump: one line of raw trace text per control, with column headings the
// first time a process writes it.
#pragma once

#include <string>
#include <vector>

#include "kivgene/control_man.h"

namespace kiv::gene {

// The pieces of text the dump writes for the model, in order: per control a line break, the
// three heading pieces (first control only, when withHeadings), and the control's values.
std::vector<std::u16string> TraceDumpPieces(const CKivGeneMan& manager, bool withHeadings);

// Writes the dump into the call tree while tracing is on; the headings go out once a run (a
// process makes one).
void WriteTraceDump(const CKivGeneMan& manager);

}  // namespace kiv::gene
