// The output that writes the entered values into an INI file of the terminal: each field's
// output column "[section]key" names where its value goes.
#pragma once

#include "kivgene/app_ini_output_definition.h"
#include "kivgene/control_man.h"

namespace kiv::gene {

CKivGeneOutput IniFileOutput(const CKivGeneMan& model);

}  // namespace kiv::gene
