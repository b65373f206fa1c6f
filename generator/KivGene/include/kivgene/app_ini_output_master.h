// The outputs that change the terminal's copy of the output sheet, ..\MT\<sheet>.txt, by the
// output keys: the record is added, updated or deleted there.
#pragma once

#include <string_view>

#include "kivgene/app_ini_output_definition.h"
#include "kivgene/app_ini_output_texts.h"

namespace kiv::gene {

// mode: "ADD" or "UPDATE".
CKivGeneOutput MasterOutput(const OutputTexts& texts, std::u16string_view mode);
CKivGeneOutput DeleteOutput(const OutputTexts& texts);

}  // namespace kiv::gene
