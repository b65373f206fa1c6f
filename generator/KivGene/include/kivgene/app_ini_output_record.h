// The output that collects the screen's records in the terminal's upload file, from where the
// PC's data server appends them to the application's table.
#pragma once

#include "kivgene/app_ini_output_definition.h"
#include "kivgene/app_ini_output_texts.h"

namespace kiv::gene {

// MODE "INSERT" adds every record; "ADD" (addByKey) replaces the record of the same output keys.
CKivGeneOutput RecordOutput(const OutputTexts& texts, bool addByKey);

}  // namespace kiv::gene
