// The output that hands every record to a plug-in of the terminal (the output library).
#pragma once

#include <string_view>

#include "kivgene/app_ini_output_definition.h"
#include "kivgene/app_ini_output_texts.h"

namespace kiv::gene {

CKivGeneOutput UserFunctionOutput(const OutputTexts& texts, std::u16string_view library, std::u16string_view argument);

}  // namespace kiv::gene
