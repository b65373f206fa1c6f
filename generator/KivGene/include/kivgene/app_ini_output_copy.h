// The outputs that send the terminal's copy of the output sheet to the PC: the records of the
// output keys into the sheet's log table, or the whole file into the sheet.
#pragma once

#include "kivgene/app_ini_output_definition.h"
#include "kivgene/app_ini_output_texts.h"

namespace kiv::gene {

// SELECT_INSERT: the master records of the entered keys go to <sheet>_LOG.
CKivGeneOutput SelectInsertOutput(const OutputTexts& texts);
// FILE_COPY: the whole master file goes to the sheet.
CKivGeneOutput FileCopyOutput(const OutputTexts& texts);

}  // namespace kiv::gene
